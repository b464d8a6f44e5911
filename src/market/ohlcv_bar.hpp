#pragma once
// One bar of market data.
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "core/instant.hpp"

namespace vuzad {

inline constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

struct OhlcvBar {
    std::optional<Instant> open_time;
    std::optional<Instant> close_time;
    double open = nan_value;
    double high = nan_value;
    double low = nan_value;
    double close = nan_value;
    double volume = nan_value;

    // Combines two bars into one: the earlier open side, the later close side,
    // the higher high and lower low (NaN yields the other side), summed volume.
    // An absent instant is earlier than every present one; ties go to `*this`.
    OhlcvBar merge(const OhlcvBar& other) const;

    std::string debug_text() const;
};

// "None" or "Some(<instant>)".
std::string optional_instant_debug_text(const std::optional<Instant>& t);

}  // namespace vuzad
