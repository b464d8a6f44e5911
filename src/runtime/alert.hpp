#pragma once
// An alert raised by a script during an evaluation.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/instant.hpp"

namespace vuzad::rt {

struct Alert {
    Instant time;
    std::uint64_t bar_index = 0;
    std::optional<std::string> title;
    std::optional<std::string> message;
};

// The alerts raised by a script body, in the order raised.
using Alerts = std::vector<Alert>;

}  // namespace vuzad::rt
