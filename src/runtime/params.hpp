#pragma once
// Parameter states of compiled script functions: not given (the function
// applies its declared default), na, or a value.
#include <cstdint>
#include <limits>

#include "runtime/series.hpp"

namespace vuzad::rt {

enum class ParamState : std::uint8_t { NotGiven, Na, Value };

struct IntParam {
    ParamState state = ParamState::NotGiven;
    std::int64_t value = 0;
    // The declared default when not given; absent for na.
    OptInt resolve(std::int64_t def) const noexcept {
        if (state == ParamState::NotGiven) return def;
        if (state == ParamState::Na) return std::nullopt;
        return value;
    }
};

struct FloatParam {
    ParamState state = ParamState::NotGiven;
    double value = 0.0;
    double resolve(double def) const noexcept {
        if (state == ParamState::NotGiven) return def;
        if (state == ParamState::Na) return std::numeric_limits<double>::quiet_NaN();
        return value;
    }
};

struct BoolParam {
    ParamState state = ParamState::NotGiven;
    bool value = false;
    Bool3 resolve(bool def) const noexcept {
        if (state == ParamState::NotGiven) return bool3(def);
        if (state == ParamState::Na) return Bool3::Na;
        return bool3(value);
    }
};

// A float given once for all bars (the same value in `next` and `collect`);
// omitted means NaN.
struct FloatValue {
    double value = std::numeric_limits<double>::quiet_NaN();
};

}  // namespace vuzad::rt
