/*
 * Payload of the Python `Timeframe` class: it holds one `Timeframe`, and its two text forms pass
 * straight through to it.
 */
#pragma once
#include <optional>

#include "core/timeframe.hpp"
#include "py/cls.hpp"

namespace vuzad {

struct PyTimeframe {
    Timeframe value;

    std::string text() const { return value.text(); }
    std::string debug_text() const { return value.debug_text(); }
};

}  // namespace vuzad

template <>
struct vuzad::py::ClassDef<vuzad::PyTimeframe> {
    static constexpr const char* name = "Timeframe";
    static std::vector<Member> members();
};
