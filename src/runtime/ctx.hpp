#pragma once
// The bar context every generated object embeds, refreshed once per evaluation
// from the bar under the shared cursor.
//
// The context offers thirteen bar values as series (open, high, low, close,
// volume, hl2, hlc3, hlcc4, ohlc4, bar_index, last_bar_index, time,
// time_close). A class keeps only those its own evaluation reads, and of each
// only as far back as it reads: its `BarReads` declares that, and a series it
// did not declare does not exist, so reading one fails to compile, as does a
// fixed-offset read (`rt::get<K>`) beyond the depth declared.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

#include "market/ctx.hpp"
#include "runtime/series.hpp"

namespace vuzad::rt {

// The bar an evaluation reads, by reference: in `collect` the store's own
// bar under the loop's hold, in `next` the copy read for that call. The index
// is the cursor's bar_index, the count the store's bar count at that moment.
using BarRef = HeldBar;

// Consecutive bars of one run under one hold of the store, which a class may
// evaluate together (`collect` hands them over in blocks of at most
// `block_bars`): bar i is the one at index first + i, in place.
struct BarBlock {
    const OhlcvBar* const* bars;
    std::uint64_t first;
    std::uint64_t count;
    std::size_t size;

    BarRef operator[](std::size_t i) const noexcept { return BarRef{*bars[i], first + i, count}; }
};

inline constexpr std::size_t block_bars = 256;

// How many elements of a bar-context series a class reads: none (0), only
// offsets below N (N), or any offset, a length chosen by the caller
// included (`all`).
inline constexpr std::uint32_t all = std::numeric_limits<std::uint32_t>::max();

struct BarReads {
    std::uint32_t open = 0, high = 0, low = 0, close = 0, volume = 0;
    std::uint32_t hl2 = 0, hlc3 = 0, hlcc4 = 0, ohlc4 = 0;
    std::uint32_t bar_index = 0, last_bar_index = 0, time = 0, time_close = 0;
};

namespace detail {

// A bar-context series the class does not read: nothing is kept.
struct NotKept {};

template <class E, std::uint32_t Depth>
struct BarSeriesOf {
    using type = Recent<E, Depth>;
};
template <class E>
struct BarSeriesOf<E, 0> {
    using type = NotKept;
};
template <class E>
struct BarSeriesOf<E, all> {
    using type = Series<E>;
};

template <class E, std::uint32_t Depth>
using BarSeries = typename BarSeriesOf<E, Depth>::type;

// Script time: epoch milliseconds rounded down, also before 1970; na without
// an instant.
inline OptInt script_millis(const std::optional<Instant>& t) {
    if (!t) return std::nullopt;
    return to_epoch_millis(*t);
}

}  // namespace detail

// Reads the bar at the cursor's index under a shared borrow of the cell; an
// internal fault when the store has no bar there. Nothing changes.
CountedBar read_bar(const CtxCell& cell);

// The cursor's index and the store's bar count, with the same fault, for an
// evaluation that reads no value of the bar: the count is the published one,
// so the store is not held.
struct BarPosition {
    std::uint64_t index;
    std::uint64_t count;
};
BarPosition read_position(const CtxCell& cell);

template <BarReads R = BarReads{}>
class ScriptCtx {
    static constexpr bool reads_bar_values = R.open != 0 || R.high != 0 || R.low != 0 || R.close != 0 ||
                                             R.volume != 0 || R.hl2 != 0 || R.hlc3 != 0 || R.hlcc4 != 0 ||
                                             R.ohlc4 != 0 || R.time != 0 || R.time_close != 0;

public:
    // Empty series and a new handle on the cursor cell.
    explicit ScriptCtx(CtxCell cell) : ctx(std::move(cell)) {}

    // Runs `f(const BarRef&)` on the bar at the cursor, copied only when the
    // class reads one of its values; a missing bar faults before `f` runs.
    template <class F>
    decltype(auto) at_cursor(F&& f) const {
        if constexpr (reads_bar_values) {
            const CountedBar copy = rt::read_bar(ctx);
            return f(BarRef{copy.bar, copy.index, copy.count});
        } else {
            // advance_bar reads nothing of this bar but its position.
            static constexpr OhlcvBar unread{};
            const BarPosition at = rt::read_position(ctx);
            return f(BarRef{unread, at.index, at.count});
        }
    }

    // Appends one element to each kept series from `bar`.
    void advance_bar(const BarRef& ref) {
        const OhlcvBar& b = ref.bar;
        if constexpr (R.open != 0) open.push(b.open);
        if constexpr (R.high != 0) high.push(b.high);
        if constexpr (R.low != 0) low.push(b.low);
        if constexpr (R.close != 0) close.push(b.close);
        if constexpr (R.volume != 0) volume.push(b.volume);
        // The parentheses fix the order of the sums; results are bit-exact.
        if constexpr (R.hl2 != 0) hl2.push((b.high + b.low) * 0.5);
        if constexpr (R.hlc3 != 0) hlc3.push(((b.high + b.low) + b.close) / 3.0);
        if constexpr (R.hlcc4 != 0) hlcc4.push((((b.high + b.low) + b.close) + b.close) * 0.25);
        if constexpr (R.ohlc4 != 0) ohlc4.push((((b.open + b.high) + b.low) + b.close) * 0.25);
        if constexpr (R.bar_index != 0) bar_index.push(static_cast<std::int64_t>(ref.index));
        if constexpr (R.last_bar_index != 0) {
            last_bar_index.push(ref.count == 0 ? 0 : static_cast<std::int64_t>(ref.count - 1));
        }
        if constexpr (R.time != 0) time.push(detail::script_millis(b.open_time));
        if constexpr (R.time_close != 0) time_close.push(detail::script_millis(b.close_time));
    }

    [[no_unique_address]] detail::BarSeries<double, R.open> open;
    [[no_unique_address]] detail::BarSeries<double, R.high> high;
    [[no_unique_address]] detail::BarSeries<double, R.low> low;
    [[no_unique_address]] detail::BarSeries<double, R.close> close;
    [[no_unique_address]] detail::BarSeries<double, R.volume> volume;
    [[no_unique_address]] detail::BarSeries<double, R.hl2> hl2;
    [[no_unique_address]] detail::BarSeries<double, R.hlc3> hlc3;
    [[no_unique_address]] detail::BarSeries<double, R.hlcc4> hlcc4;
    [[no_unique_address]] detail::BarSeries<double, R.ohlc4> ohlc4;
    [[no_unique_address]] detail::BarSeries<OptInt, R.bar_index> bar_index;
    [[no_unique_address]] detail::BarSeries<OptInt, R.last_bar_index> last_bar_index;
    [[no_unique_address]] detail::BarSeries<OptInt, R.time> time;
    [[no_unique_address]] detail::BarSeries<OptInt, R.time_close> time_close;
    CtxCell ctx;
};

// The first part of eval for each bar of a block, in turn: the bar's input
// appended to x, the bar context advanced over the bar, then `then(i)` for
// whatever else eval does on bar i before its window sums.
template <BarReads R, class Then>
void push_block(ScriptCtx<R>& sc, FloatSeries& x, const BarBlock& bars, const double* values, Then&& then) {
    for (std::size_t i = 0; i < bars.size; ++i) {
        x.push(values[i]);
        sc.advance_bar(bars[i]);
        then(i);
    }
}
template <BarReads R>
void push_block(ScriptCtx<R>& sc, FloatSeries& x, const BarBlock& bars, const double* values) {
    push_block(sc, x, bars, values, [](std::size_t) {});
}

// What every generated class is built on: its bar context on the shared
// cursor, reading the bar values `R` declares.
template <BarReads R = BarReads{}>
struct Script {
    explicit Script(CtxCell cell) : sc(std::move(cell)) {}
    ScriptCtx<R> sc;
};

}  // namespace vuzad::rt
