#pragma once
// The bar cursor: a position in a bar store together with the instrument.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <variant>

#include "core/cell.hpp"
#include "market/ohlcv.hpp"
#include "market/sym.hpp"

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
inline std::optional<std::uint64_t> ctx_next(const CtxCell& cell);

// The same step, together with the bar it moved to and the store's bar count,
// all read under the one hold of the store's lock that decides the step: what
// one evaluation of the bar it steps to needs.
std::optional<CountedBar> ctx_next_bar(const CtxCell& cell);

// Steps as ctx_next does, over and over, calling `on_bar(const HeldBar&)`
// with each bar reached, in place in the store, until the store has no
// further bar or `on_bar` returns false. The whole run holds the store shared
// once, so no edit comes between two steps; `on_bar` gets the bar it needs
// and must not reach the store itself.
template <class OnBar>
void ctx_run_held(const CtxCell& cell, OnBar&& on_bar);

namespace detail {

// The step rule. `look(reader, candidate)` reads what its caller needs from
// the store (under a hold it takes, or one its caller holds) and returns it,
// empty when the store has no bar at the candidate index; the cursor moves
// when it is not empty. Always inlined: it is the whole of a cursor step,
// which a Python loop takes once per bar, and inlined its result is used
// where it is made instead of being returned through memory.
template <class Look>
[[gnu::always_inline]] inline auto ctx_step(const CtxCell& cell, Look&& look) {
    auto ctx = cell.write();
    const std::uint64_t candidate = ctx->is_initialized ? ctx->bar_index + 1 : 0;
    auto found = look(static_cast<const OhlcvReader&>(*ctx->reader), candidate);
    if (found) {
        ctx->bar_index = candidate;
        ctx->is_initialized = true;
    }
    return found;
}

}  // namespace detail

inline std::optional<std::uint64_t> ctx_next(const CtxCell& cell) {
    const auto in_store = [](const OhlcvReader& reader, std::uint64_t candidate) -> std::optional<std::uint64_t> {
        if (candidate >= reader.len()) return std::nullopt;
        return candidate;
    };
    return detail::ctx_step(cell, in_store);
}

template <class OnBar>
void ctx_run_held(const CtxCell& cell, OnBar&& on_bar) {
    // The reader belongs to the cursor value, which `cell` keeps alive and
    // which never changes its reader.
    const OhlcvReader& reader = *cell.read()->reader;
    reader.visit_bars([&](std::span<const OhlcvBar> bars) {
        const auto held = [&](const OhlcvReader&, std::uint64_t candidate) -> std::optional<HeldBar> {
            if (candidate >= bars.size()) return std::nullopt;
            return HeldBar{bars[candidate], candidate, bars.size()};
        };
        while (const auto bar = detail::ctx_step(cell, held)) {
            if (!on_bar(*bar)) return;
        }
    });
}

// Moves the cursor to a target, capped at the last bar (bar 0 on an empty
// store); never sets `is_initialized`.
void ctx_skip(const CtxCell& cell, const CtxSkip& skip);

// A new cursor on `store` (with a second handle for its reader).
CtxCell ctx_new(const ArcOhlcv& store, Sym sym);

// An independent cursor standing where `cell`'s stands, on the same store,
// with a copy of its instrument.
CtxCell ctx_copy(const CtxCell& cell);

}  // namespace vuzad
