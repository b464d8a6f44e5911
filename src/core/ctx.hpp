#pragma once
// The bar cursor: a position in a bar store together with the instrument.
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

#include "core/cell.hpp"
#include "core/ohlcv.hpp"
#include "core/sym.hpp"

namespace vuzad {

// A jump target of the cursor.
struct CtxSkip {
    struct End {};
    struct Bars {
        std::uint64_t count;
    };
    struct BarIndex {
        std::uint64_t index;
    };
    struct OpenTimeEq {
        Instant time;
    };
    struct OpenTimeGeq {
        Instant time;
    };
    std::variant<End, Bars, BarIndex, OpenTimeEq, OpenTimeGeq> target;
};

struct Ctx {
    Sym sym;
    std::unique_ptr<OhlcvReader> reader;
    std::uint64_t bar_index = 0;
    bool is_initialized = false;
};

using CtxCell = Cell<Ctx>;

// The one rule by which a cursor moves to the following bar: to bar 0 when not
// initialised, else to bar_index + 1, and only when that index is below the
// store's current bar count. Returns the new index, or nothing when it did
// not move.
std::optional<std::uint64_t> ctx_next(const CtxCell& cell);

// The same step, together with the bar it moved to and the store's bar count,
// all read under the one hold of the store's lock that decides the step: what
// a loop that evaluates every bar it steps to needs.
std::optional<CountedBar> ctx_next_bar(const CtxCell& cell);

// Moves the cursor to a target, capped at the last bar (bar 0 on an empty
// store); never sets `is_initialized`.
void ctx_skip(const CtxCell& cell, const CtxSkip& skip);

// A new cursor on `store` (with a second handle for its reader).
CtxCell ctx_new(const ArcOhlcv& store, Sym sym);

}  // namespace vuzad
