#pragma once
// The interval one bar of a series covers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/instant.hpp"

namespace vuzad {

struct Timeframe {
    // Declared order of the variants; `Unknown` carries no count.
    enum class Unit : std::uint8_t { Years, Months, Weeks, Days, Hours, Minutes, Seconds, Ticks, Ranges, Unknown };

    Unit unit = Unit::Unknown;
    std::uint64_t count = 0;

    static Timeframe unknown() noexcept { return {}; }
    static Timeframe from_str(std::string_view text) noexcept;
    // Whole seconds of the duration; nullopt below one second.
    static std::optional<Timeframe> from_seconds(std::int64_t secs) noexcept;

    // Length of one unit in seconds; nullopt for Ticks, Ranges and Unknown.
    static std::optional<std::uint64_t> unit_seconds(Unit u) noexcept;

    // A year counts 365 days and a month 30. nullopt for the units without a
    // duration ("Unknown timeframe"); a fault when the product leaves the range
    // of the date-time facility.
    std::optional<Duration> to_duration() const;

    std::string text() const;        // "15m", "?"
    std::string debug_text() const;  // "Minutes(15)", "Unknown"
};

inline constexpr const char* unknown_timeframe_message = "Unknown timeframe";

}  // namespace vuzad
