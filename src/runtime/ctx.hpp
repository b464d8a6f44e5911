#pragma once
// The bar context every generated object embeds, refreshed once per evaluation
// from the bar under the shared cursor.
#include <cstddef>
#include <cstdint>

#include "core/ctx.hpp"
#include "runtime/series.hpp"

namespace vuzad::rt {

// The bar under the cursor at the start of an evaluation, read once: the
// index is the cursor's bar_index, the count the store's bar count at that
// moment.
using BarRef = CountedBar;

class ScriptCtx {
public:
    // Thirteen empty series and a new handle on the cursor cell.
    explicit ScriptCtx(CtxCell cell) : ctx(std::move(cell)) {}

    // Reads the bar at the cursor's index under a shared borrow of the cell;
    // an internal fault when the store has no bar there. Nothing changes.
    BarRef read_bar() const;
    // Appends one element to each of the thirteen series from `bar`.
    void advance_bar(const BarRef& bar);
    // Room in the thirteen series for `bars` more evaluations.
    void reserve_bars(std::size_t bars);

    FloatSeries open, high, low, close, volume, hl2, hlc3, hlcc4, ohlc4;
    IntSeries bar_index, last_bar_index, time, time_close;
    CtxCell ctx;
};

}  // namespace vuzad::rt
