#pragma once
// UTC instants and signed durations of the date-time facility.
//
// An instant is seconds since 1970-01-01T00:00:00Z plus a nanosecond fraction in
// [0, 1e9). A single 64-bit nanosecond count would cover only the years 1678 to
// 2262, while Python's datetime reaches the years 1 to 9999.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace vuzad {

// Every UTC day has this many seconds: instants count no leap seconds.
inline constexpr std::int64_t seconds_per_day = 86'400;

struct Instant {
    std::int64_t secs = 0;
    std::uint32_t nanos = 0;  // 0 ..= 999'999'999

    friend constexpr auto operator<=>(const Instant&, const Instant&) = default;
};

struct Duration {
    std::int64_t secs = 0;
    std::uint32_t nanos = 0;  // 0 ..= 999'999'999, added to secs (so -0.5 s is {-1, 5e8})
};

// A broken-down UTC date-time.
struct CivilTime {
    std::int64_t year;
    unsigned month;  // 1 ..= 12
    unsigned day;    // 1 ..= 31
    unsigned hour, minute, second;
    std::uint32_t nanos;
};

// Days since 1970-01-01 of a proleptic Gregorian date, and the reverse.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) noexcept;
CivilTime civil_from_instant(Instant t) noexcept;
// Monday = 0 .. Sunday = 6.
unsigned weekday_from_days(std::int64_t days) noexcept;

// floor(a / b) and the matching non-negative remainder, for b > 0.
constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) noexcept {
    const std::int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}
// From the truncated remainder: a - floor_div(a, b) * b overflows for an `a`
// within b of the least int64, whose floored quotient times b is below it.
constexpr std::int64_t floor_mod(std::int64_t a, std::int64_t b) noexcept {
    const std::int64_t r = a % b;
    return r < 0 ? r + b : r;
}

// Milliseconds since the epoch, rounded down (also before 1970): the
// fraction is never negative, so truncating it rounds down. Inline, as every
// bar a script evaluates converts two instants.
constexpr std::int64_t to_epoch_millis(Instant t) noexcept {
    return t.secs * 1000 + static_cast<std::int64_t>(t.nanos / 1'000'000);
}

// a + d, or nothing when the result leaves the 64-bit second range.
std::optional<Instant> checked_add(Instant t, Duration d) noexcept;

// "2024-01-01T09:30:00.250Z": four-digit year for 0..9999, else a sign and at
// least four digits; the fraction is empty, or 3, 6 or 9 digits, whichever is
// the shortest exact one.
std::string instant_text(Instant t);
// Same date and time, with the offset written "+00:00" (RFC 3339).
std::string instant_rfc3339(Instant t);
// The current UTC time.
Instant now_utc() noexcept;

}  // namespace vuzad
