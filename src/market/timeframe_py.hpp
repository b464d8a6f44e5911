#pragma once
#include <optional>
#include <string>

#include "market/timeframe.hpp"
#include "py/instance.hpp"

namespace vuzad {

struct PyTimeframe {
    Timeframe value;

    std::string text() const { return value.text(); }
    std::string debug_text() const { return value.debug_text(); }
};

// The argument of `Timeframe.from_str`. Every str parses: one that has no
// UTF-8 form (a lone surrogate) is not ASCII, so it reads as Unknown rather
// than failing.
struct TimeframeText {
    std::optional<std::string> utf8;
};

}  // namespace vuzad

template <>
struct vuzad::py::ClassDef<vuzad::PyTimeframe> {
    static constexpr const char* name = "Timeframe";
    static std::vector<Member> members();
};

template <>
struct vuzad::py::Convert<vuzad::TimeframeText> {
    static vuzad::TimeframeText from(PyObject* o);
};
