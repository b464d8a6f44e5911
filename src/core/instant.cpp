/*
 * Converts between instants and Gregorian dates by splitting off whole 400-year cycles, so
 * std::chrono only handles dates near the epoch. It also formats instants as ISO 8601 text with
 * the shortest exact fraction.
 */
#include "core/instant.hpp"

#include <chrono>
#include <cstdio>

namespace vuzad {

namespace {}

std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) noexcept {
    using namespace std::chrono;
    // year_month_day covers -32767..32767, far beyond what a datetime carries;
    // outside it the arithmetic below (Gregorian 400-year cycles) still holds.
    const std::int64_t cycles = floor_div(year, 400);
    // This puts y in [0, 400), which year_month_day covers. For example, year -1 gives cycles -1
    // and y 399.
    const auto y = static_cast<int>(year - cycles * 400);
    const sys_days d{std::chrono::year{y} / std::chrono::month{month} / std::chrono::day{day}};
    constexpr std::int64_t days_per_cycle = 146'097;
    // A Gregorian cycle is exactly 146097 days, so adding whole cycles moves the date without
    // changing its month or day.
    return d.time_since_epoch().count() + cycles * days_per_cycle;
}

CivilTime civil_from_instant(Instant t) noexcept {
    using namespace std::chrono;
    // The floored split keeps the second of the day in [0, 86400) before 1970: secs -1 gives day
    // -1 and second 86399.
    const std::int64_t days = floor_div(t.secs, seconds_per_day);
    const std::int64_t sod = floor_mod(t.secs, seconds_per_day);
    constexpr std::int64_t days_per_cycle = 146'097;
    const std::int64_t cycles = floor_div(days, days_per_cycle);
    // The remaining days lie in [0, 146097), so they fit an int and stay within year_month_day's
    // range.
    const auto rest = static_cast<int>(days - cycles * days_per_cycle);
    const year_month_day ymd{sys_days{std::chrono::days{rest}}};
    return CivilTime{
        static_cast<std::int64_t>(static_cast<int>(ymd.year())) + cycles * 400,
        static_cast<unsigned>(ymd.month()),
        static_cast<unsigned>(ymd.day()),
        static_cast<unsigned>(sod / 3600),
        static_cast<unsigned>(sod / 60 % 60),
        static_cast<unsigned>(sod % 60),
        t.nanos,
    };
}

// floor_mod keeps days before 1970 in range: day -1 gives 2, a Wednesday.
unsigned weekday_from_days(std::int64_t days) noexcept {
    // 1970-01-01 was a Thursday (3 with Monday = 0).
    return static_cast<unsigned>(floor_mod(days + 3, 7));
}

std::optional<Instant> checked_add(Instant t, Duration d) noexcept {
    std::int64_t secs = 0;
    if (__builtin_add_overflow(t.secs, d.secs, &secs)) return std::nullopt;
    // Both fractions are below 1e9, so their sum is below 2e9 and fits in uint32; at most one
    // carry is needed.
    std::uint32_t nanos = t.nanos + d.nanos;
    if (nanos >= 1'000'000'000u) {
        nanos -= 1'000'000'000u;
        if (__builtin_add_overflow(secs, std::int64_t{1}, &secs)) return std::nullopt;
    }
    return Instant{secs, nanos};
}

namespace {

std::string civil_text(Instant t, const char* offset) {
    const CivilTime c = civil_from_instant(t);
    char buf[96];
    int n = 0;
    // Years outside 0..9999 get a sign, so -1 prints as "-0001" and 10000 as "+10000".
    if (c.year >= 0 && c.year <= 9999) {
        n = std::snprintf(buf, sizeof buf, "%04lld", static_cast<long long>(c.year));
    } else {
        n = std::snprintf(buf, sizeof buf, "%+05lld", static_cast<long long>(c.year));
    }
    n += std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), "-%02u-%02uT%02u:%02u:%02u", c.month, c.day,
                       c.hour, c.minute, c.second);
    const std::uint32_t ns = c.nanos;
    const auto room = [&] { return sizeof buf - static_cast<std::size_t>(n); };
    // A whole second gets no fraction. Otherwise the shortest exact width is used, so 250000000 ns
    // prints ".250" and 1500 ns prints ".000001500".
    if (ns == 0) {
    } else if (ns % 1'000'000 == 0) {
        n += std::snprintf(buf + n, room(), ".%03u", ns / 1'000'000);
    } else if (ns % 1'000 == 0) {
        n += std::snprintf(buf + n, room(), ".%06u", ns / 1'000);
    } else {
        n += std::snprintf(buf + n, room(), ".%09u", ns);
    }
    std::snprintf(buf + n, room(), "%s", offset);
    return buf;
}

}  // namespace

std::string instant_text(Instant t) { return civil_text(t, "Z"); }
std::string instant_rfc3339(Instant t) { return civil_text(t, "+00:00"); }

Instant now_utc() noexcept {
    using namespace std::chrono;
    const auto ns = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    // The floored split keeps the nanosecond part non-negative even if the clock reads before
    // 1970.
    const std::int64_t secs = floor_div(ns, 1'000'000'000);
    return Instant{secs, static_cast<std::uint32_t>(ns - secs * 1'000'000'000)};
}

}  // namespace vuzad
