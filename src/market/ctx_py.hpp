#pragma once
#include <array>
#include <cstdint>
#include <optional>

#include "market/ctx.hpp"
#include "market/ctx_skip_py.hpp"
#include "market/ohlcv_bar_py.hpp"
#include "market/ohlcv_py.hpp"
#include "market/sym_py.hpp"
#include "py/instance.hpp"

namespace vuzad {

// The payload of the Python class `Ctx`: the shared cursor cell and a handle
// to the store its reader reads.
//
// Every operation borrows the cell for its own duration only. `next` and
// `reset` are const: they move the cursor that all holders share, so a
// shared borrow of this handle suffices; `step` (iteration) and `skip` are
// not, and borrow this handle exclusively.
struct PyCtx {
    CtxCell ctx;
    ArcOhlcv ohlcv;

    static PyCtx create(std::optional<PyOhlcv> ohlcv, std::optional<PySym> sym);
    PyCtx copy() const;
    PyCtx ref() const { return PyCtx{ctx, ohlcv}; }
    void reset() const;
    std::optional<std::uint64_t> next() const { return ctx_next(ctx); }
    std::optional<std::uint64_t> step() { return ctx_next(ctx); }
    void skip(const PyCtxSkip& target) { ctx_skip(ctx, target.value); }

    std::uint64_t bar_index() const { return ctx.read()->bar_index; }
    bool is_initialized() const { return ctx.read()->is_initialized; }
    PyOhlcvBar bar() const;
    PySym sym() const { return PySym{ctx.read()->sym.clone()}; }
    PyOhlcv store() const { return PyOhlcv{ohlcv}; }
    std::uint64_t len() const { return ctx.read()->reader->len(); }
};

}  // namespace vuzad

template <>
struct vuzad::py::ClassDef<vuzad::PyCtx> {
    static constexpr const char* name = "Ctx";
    static constexpr bool thread_bound = true;
    static constexpr std::array type_path{"vuzad_core", "ctx_py", "PyCtx"};
    static std::vector<Member> members();
};
