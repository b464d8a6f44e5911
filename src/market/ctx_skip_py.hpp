#pragma once
#include "market/ctx.hpp"
#include "py/instance.hpp"

namespace vuzad {

// The payload of the Python class `CtxSkip`: one immutable jump target.
struct PyCtxSkip {
    CtxSkip value;
};

}  // namespace vuzad

template <>
struct vuzad::py::ClassDef<vuzad::PyCtxSkip> {
    static constexpr const char* name = "CtxSkip";
    static std::vector<Member> members();
};
