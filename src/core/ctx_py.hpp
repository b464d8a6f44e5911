#pragma once
#include "core/ctx.hpp"
#include "py/cls.hpp"

namespace vuzad {

// The payload of the Python class `Ctx`: the shared cursor cell and a handle
// to the store its reader reads.
struct PyCtx {
    CtxCell ctx;
    ArcOhlcv ohlcv;
};

}  // namespace vuzad

template <>
struct vuzad::py::ClassDef<vuzad::PyCtx> {
    static constexpr const char* name = "Ctx";
    static constexpr const char* type_path = "vuzad_core::ctx_py::PyCtx";
    static std::vector<Member> members();
};
