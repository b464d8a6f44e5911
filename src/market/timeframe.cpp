/*
 * Converts timeframes between unit and count, short text, debug text and durations. Every
 * conversion looks its unit up in one table indexed by the enum value, and the table's seconds
 * column decides which units have a duration. Parsing never faults: any text that does not form a
 * count and a known letter gives Unknown.
 */
#include "market/timeframe.hpp"

#include <array>
#include <charconv>

#include "core/fault.hpp"
#include "core/int128.hpp"

namespace vuzad {

namespace {

using Unit = Timeframe::Unit;

struct UnitInfo {
    char letter;
    const char* name;
    std::uint64_t seconds;   // 0: no duration
    const char* range_unit;  // unit named by the out-of-range fault
};

// Indexed by the Unit value, so the rows must follow the enum's declared order. from_seconds also
// relies on the rows from Years to Seconds getting shorter.
constexpr std::array<UnitInfo, 10> units{{
    {'Y', "Years", 31'536'000, "days"},
    {'M', "Months", 2'592'000, "days"},
    {'W', "Weeks", 604'800, "weeks"},
    {'D', "Days", 86'400, "days"},
    {'h', "Hours", 3'600, "hours"},
    {'m', "Minutes", 60, "minutes"},
    {'s', "Seconds", 1, "seconds"},
    {'T', "Ticks", 0, nullptr},
    {'R', "Ranges", 0, nullptr},
    {'?', "Unknown", 0, nullptr},
}};

const UnitInfo& info(Unit u) { return units[static_cast<std::size_t>(u)]; }

// The largest duration of the date-time facility: 2^63 - 1 milliseconds.
constexpr std::uint64_t max_duration_secs = 9'223'372'036'854'775;

}  // namespace

Timeframe Timeframe::from_str(std::string_view text) noexcept {
    // Digits and the unit letter may stand in any order; everything that is
    // not an ASCII digit belongs to the unit text. Any non-ASCII character,
    // numeric or not, therefore leaves no valid parse.
    std::string digits;
    std::string unit_text;
    // "1m5" gives Minutes(15) and "05m" gives Minutes(5); "15mm" and "m" give Unknown. Letters are
    // case-sensitive, so M is Months and m is Minutes.
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return unknown();
        if (c >= '0' && c <= '9') {
            digits += c;
        } else {
            unit_text += c;
        }
    }
    if (digits.empty() || unit_text.size() != 1) return unknown();
    std::uint64_t count = 0;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    // A count above the uint64 range makes from_chars fail and gives Unknown.
    if (r.ec != std::errc{} || r.ptr != digits.data() + digits.size()) return unknown();
    // The search stops before the Unknown row, so "5?" cannot produce an Unknown carrying a count.
    for (std::size_t i = 0; i < static_cast<std::size_t>(Unit::Unknown); ++i) {
        if (units[i].letter == unit_text[0]) return Timeframe{static_cast<Unit>(i), count};
    }
    return unknown();
}

std::optional<Timeframe> Timeframe::from_seconds(std::int64_t secs) noexcept {
    if (secs < 1) return std::nullopt;
    const auto n = static_cast<std::uint64_t>(secs);
    for (std::size_t i = 0; i <= static_cast<std::size_t>(Unit::Seconds); ++i) {
        // The first unit that fits, and so the longest, wins and the remainder is dropped: 90
        // gives Minutes(1), and 40 days (3,456,000) gives Months(1).
        if (n >= units[i].seconds) return Timeframe{static_cast<Unit>(i), n / units[i].seconds};
    }
    return std::nullopt;  // unreachable: Seconds matches every n >= 1
}

std::optional<std::uint64_t> Timeframe::unit_seconds(Unit u) noexcept {
    const std::uint64_t s = info(u).seconds;
    if (s == 0) return std::nullopt;
    return s;
}

std::optional<Duration> Timeframe::to_duration() const {
    const UnitInfo& u = info(unit);
    if (u.seconds == 0) return std::nullopt;
    // Taken in 128 bits so that the range check sees the product before it is narrowed.
    const uint128 secs = static_cast<uint128>(count) * u.seconds;
    if (secs > max_duration_secs) {
        fault(std::string("duration out of range: too many ") + u.range_unit);
    }
    return Duration{static_cast<std::int64_t>(secs), 0};
}

std::string Timeframe::text() const {
    if (unit == Unit::Unknown) return "?";
    return std::to_string(count) + info(unit).letter;
}

std::string Timeframe::debug_text() const {
    if (unit == Unit::Unknown) return "Unknown";
    return std::string(info(unit).name) + "(" + std::to_string(count) + ")";
}

}  // namespace vuzad
