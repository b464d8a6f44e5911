#pragma once
// Window extremes: the bar offset of the highest or lowest value of a series
// over the last `length` evaluations, and the value found there.
//
// Building blocks for composite indicators, each described at its section
// below (each call site keeps its own ExtremumState; none of them refreshes
// the ScriptCtx or appends to a series): the scans
// Incr_fn_highestbars_054f68::step and Incr_fn_lowestbars_52a2e9::step,
// extremum_value, and highest_value and lowest_value.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/ctx.hpp"
#include "runtime/params.hpp"
#include "runtime/series.hpp"

namespace vuzad::ind {

namespace detail {

// Positions in a series (counted from its oldest element), oldest first, in
// a ring whose capacity doubles as it fills: a window holds at most its
// length of them, so the ring never outgrows twice that.
class PositionRing {
public:
    bool empty() const noexcept { return count_ == 0; }
    std::uint64_t front() const noexcept { return slots_[head_]; }
    std::uint64_t back() const noexcept { return slots_[(head_ + count_ - 1) & mask_]; }
    void pop_front() noexcept {
        head_ = (head_ + 1) & mask_;
        --count_;
    }
    void pop_back() noexcept { --count_; }
    void push_back(std::uint64_t p) {
        if (count_ > mask_ || slots_.empty()) grow();
        slots_[(head_ + count_) & mask_] = p;
        ++count_;
    }
    void clear() noexcept { head_ = count_ = 0; }

private:
    void grow() {
        std::vector<std::uint64_t> wider(slots_.empty() ? 8 : 2 * slots_.size());
        for (std::size_t i = 0; i < count_; ++i) wider[i] = slots_[(head_ + i) & mask_];
        slots_.swap(wider);
        mask_ = slots_.size() - 1;
        head_ = 0;
    }

    std::vector<std::uint64_t> slots_;  // a power of two of them, or none
    std::size_t mask_ = 0;              // their number less one
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

// The candidates of one call site's window, so that an evaluation costs
// constant time on average instead of a rescan: the positions of the non-NaN
// values that no newer value beats, oldest first, their values falling
// (highest) or rising (lowest) toward the newest. A newer value removes the
// candidates it beats strictly and keeps those it ties, so the oldest
// position holding the window's extreme is always the first; every value
// enters and leaves once. Equal values compare as the scan compares them (−0
// equal to +0), and only positions are kept: the values are read from the
// series, whose elements never change once a later one follows (a caller may
// set only the last element, and does so before it scans).
//
// The candidates answer for the series, the length and the direction they
// were built for, when the series has grown by exactly one element since;
// anything else (the first call, another length, a call skipped during a
// warm-up or for a length the window does not serve, a series that grew by
// more or less than one element) rebuilds them from the series, which costs
// what one rescan does. Each evaluation pushes its own element, two on one
// bar and those after a reset alike, so they all follow on.
class ExtremumWindow {
public:
    // The offset of the oldest extreme among the current value and the
    // window's non-NaN values, for n ≥ 2; 0 when the current value is NaN.
    template <bool Highest>
    std::int64_t offset(const rt::FloatSeries& x, std::int64_t n) {
        const std::uint64_t size = x.size();
        const bool follows = series_ == &x && length_ == n && highest_ == Highest && size == size_ + 1;
        size_ = size;
        if (!follows) {
            series_ = &x;
            length_ = n;
            highest_ = Highest;
        }
        if (size == 0) {
            ring_.clear();
            return 0;
        }
        const std::uint64_t current = size - 1;
        const rt::Window<double> w = x.latest(n);
        const auto beats = [](double a, double b) { return Highest ? a > b : a < b; };
        const auto enter = [&](std::uint64_t p, double v) {
            while (!ring_.empty() && beats(v, w[static_cast<std::int64_t>(current - ring_.back())])) ring_.pop_back();
            ring_.push_back(p);
        };
        if (follows) {
            // One position leaves the window at most: the one n back.
            if (!ring_.empty() && current - ring_.front() >= static_cast<std::uint64_t>(n)) ring_.pop_front();
            if (!std::isnan(w[0])) enter(current, w[0]);
        } else {
            ring_.clear();
            for (std::int64_t k = w.size() - 1; k >= 0; --k) {
                if (!std::isnan(w[k])) enter(current - static_cast<std::uint64_t>(k), w[k]);
            }
        }
        if (std::isnan(w[0])) return 0;
        return static_cast<std::int64_t>(current - ring_.front());
    }

private:
    const rt::FloatSeries* series_ = nullptr;
    std::uint64_t size_ = 0;  // the series' length when last answered
    std::int64_t length_ = 0;
    bool highest_ = false;
    PositionRing ring_;
};

}  // namespace detail

// The state of one scan call site: how many times it was called, whatever the
// value, the length or the result; and the candidates of its window.
struct ExtremumState {
    rt::OptInt bars_seen = 0;
    detail::ExtremumWindow window;
};

// The window value at a scan's result (its reported offset): NaN while the
// scan is warming up and gives na.
inline double extremum_value(const rt::FloatSeries& x, rt::OptInt offset) {
    return offset ? x.get(-*offset) : rt::na_float;
}

namespace detail {

// The offset of the oldest extreme among the current value and the window's
// non-NaN values by a rescan: that extreme first and then the oldest offset
// equal to it (== as the script loop compares, so −0 equals +0), with no
// branch on the data: where the running extreme moves is as good as random,
// so such a branch could not be predicted. 0 for a NaN current value.
template <bool Highest>
std::int64_t rescan_extremum(const rt::FloatSeries& x, std::int64_t n) {
    const rt::Window<double> w = x.latest(n);
    double extreme = rt::get<0>(x);
    std::int64_t best = 0;
    if (!std::isnan(extreme)) {
        for (std::int64_t k = 1; k < w.size(); ++k) {
            const double v = w[k];
            extreme = (Highest ? v > extreme : v < extreme) ? v : extreme;
        }
        for (std::int64_t k = 1; k < w.size(); ++k) best = w[k] == extreme ? k : best;
    }
    return best;
}

// Windows shorter than this are rescanned: a few comparisons without a
// branch cost less than the candidates' upkeep, whose pops are not
// predictable.
inline constexpr std::int64_t extremum_rescan_below = 32;

// One scan of the window per call. Among equal extremes the oldest bar wins,
// and a NaN is passed over: the script loop takes a value when it is ≥
// (highest) or ≤ (lowest) the extreme so far, visiting the current value
// first and then one offset further back each round. It ends at the oldest
// offset holding the extreme of the current value and the window's non-NaN
// values, which a rescan finds for short windows and the call site's
// candidates (ExtremumWindow) for longer ones. A NaN current value is never
// beaten: the offset stays 0. Offsets the series does not hold are never
// visited, which also bounds the work for lengths far beyond the history.
template <bool Highest>
rt::OptInt scan_extremum(ExtremumState& state, const rt::FloatSeries& x, rt::OptInt length) {
    if (state.bars_seen) state.bars_seen = *state.bars_seen + 1;
    // An na length has no warm-up and no window: the current value stands.
    if (!length) return 0;
    const std::int64_t n = *length;
    if (state.bars_seen && *state.bars_seen < n) return std::nullopt;
    if (n == 1) return 0;
    if (n <= 0) {
        // The script loop runs downward toward n − 1: one bar back, then the
        // current bar, which takes a tie (every negative offset lies in the
        // future). The bar back wins only when strictly beyond the current
        // value and neither is NaN.
        const double current = rt::get<0>(x);
        const double back = rt::get<1>(x);
        return (Highest ? back > current : back < current) ? -1 : 0;
    }
    if (n < extremum_rescan_below) return -rescan_extremum<Highest>(x, n);
    return -state.window.template offset<Highest>(x, n);
}

}  // namespace detail

// What the window scans share of their declarations: the meaning of the
// input of all four, and the NaN rules of highestbars and lowestbars.
inline constexpr const char* searched_meaning = "the values searched";
inline constexpr const char* scan_offset_na =
    "NaN values in the window are skipped; a NaN current value gives 0; a length of 0 or below compares with the "
    "previous bar only";
inline constexpr const char* scan_offset_missing =
    "a NaN value is skipped while it is in the window (`length` bars), so the offset points past it; a NaN current "
    "value gives 0";

// highestbars: −(offset of the highest non-NaN value in the window); the
// current value seeds the search, so a NaN current value gives 0. Warm-up:
// na for the first length − 1 calls. Length ≤ 0: compares one bar back only.
struct Incr_fn_highestbars_054f68 : rt::Script<> {
    static constexpr const char* name = "Incr_fn_highestbars_054f68";
    static constexpr std::array params{
        rt::series_input("_6665_src", searched_meaning),
        rt::int_option("_6666_length", 14, rt::length_meaning),
    };
    static constexpr std::array results{"offset"};
    static constexpr rt::About about{
        .computes =
            "Minus the number of bars back to the highest `src` of the last `length` bars (0 is the current "
            "bar, -3 three bars ago); ties go to the oldest bar.",
        .warmup = "None for the first `length` - 1 bars",
        .na = scan_offset_na,
        .missing = scan_offset_missing,
    };
    using Script::Script;

    // The scan of one call site: the negated offset (0 or negative) of the
    // window's highest value, ties to the oldest bar; na during the warm-up.
    // No default: the caller passes a resolved length.
    static rt::OptInt step(ExtremumState& state, const rt::FloatSeries& x, rt::OptInt length) {
        return detail::scan_extremum<true>(state, x, length);
    }

    rt::OptInt eval(const rt::BarRef& bar, double src_value, rt::OptInt length) {
        src.push(src_value);
        sc.advance_bar(bar);
        return step(state, src, length);
    }

    ExtremumState state;
    rt::FloatSeries src;
};

// lowestbars: highestbars with the lowest value; ties also to the oldest bar.
struct Incr_fn_lowestbars_52a2e9 : rt::Script<> {
    static constexpr const char* name = "Incr_fn_lowestbars_52a2e9";
    static constexpr std::array params{
        rt::series_input("_6668_src", searched_meaning),
        rt::int_option("_6669_length", 14, rt::length_meaning),
    };
    static constexpr std::array results{"offset"};
    static constexpr rt::About about{
        .computes =
            "Minus the number of bars back to the lowest `src` of the last `length` bars (0 is the current "
            "bar); ties go to the oldest bar.",
        .warmup = "None for the first `length` - 1 bars",
        .na = scan_offset_na,
        .missing = scan_offset_missing,
    };
    using Script::Script;

    // The scan of highestbars for the lowest value.
    static rt::OptInt step(ExtremumState& state, const rt::FloatSeries& x, rt::OptInt length) {
        return detail::scan_extremum<false>(state, x, length);
    }

    rt::OptInt eval(const rt::BarRef& bar, double src_value, rt::OptInt length) {
        src.push(src_value);
        sc.advance_bar(bar);
        return step(state, src, length);
    }

    ExtremumState state;
    rt::FloatSeries src;
};

// The window value of one scan: the highest (lowest) non-NaN value of the
// window, NaN during the warm-up or for a NaN current value.
inline double highest_value(ExtremumState& state, const rt::FloatSeries& x, rt::OptInt length) {
    return extremum_value(x, Incr_fn_highestbars_054f68::step(state, x, length));
}
inline double lowest_value(ExtremumState& state, const rt::FloatSeries& x, rt::OptInt length) {
    return extremum_value(x, Incr_fn_lowestbars_52a2e9::step(state, x, length));
}

// The NaN rules of highest and lowest.
inline constexpr const char* scan_value_na =
    "NaN values in the window are skipped; NaN whenever the current value is NaN";
inline constexpr const char* scan_value_missing =
    "NaN on the NaN bar; for the next `length` - 1 bars the window skips it and gives the extreme of the valid values";

// highest: src at the highestbars offset; NaN during the
// warm-up and whenever the current value is NaN.
struct Incr_fn_highest_7a8c77 : rt::Script<> {
    static constexpr const char* name = "Incr_fn_highest_7a8c77";
    static constexpr std::array params{
        rt::series_input("_6671_src", searched_meaning),
        rt::int_option("_6672_length", 14, rt::length_meaning),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes = "The highest `src` of the last `length` bars.",
        .warmup = "NaN for the first `length` - 1 bars",
        .na = scan_value_na,
        .missing = scan_value_missing,
    };
    using Script::Script;

    double eval(const rt::BarRef& bar, double src_value, rt::OptInt length) {
        src.push(src_value);
        sc.advance_bar(bar);
        return highest_value(state, src, length);
    }

    ExtremumState state;
    rt::FloatSeries src;
};

// lowest: src at the lowestbars offset; NaN during the
// warm-up and whenever the current value is NaN.
struct Incr_fn_lowest_fb69c1 : rt::Script<> {
    static constexpr const char* name = "Incr_fn_lowest_fb69c1";
    static constexpr std::array params{
        rt::series_input("_6674_src", searched_meaning),
        rt::int_option("_6675_length", 14, rt::length_meaning),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes = "The lowest `src` of the last `length` bars.",
        .warmup = "NaN for the first `length` - 1 bars",
        .na = scan_value_na,
        .missing = scan_value_missing,
    };
    using Script::Script;

    double eval(const rt::BarRef& bar, double src_value, rt::OptInt length) {
        src.push(src_value);
        sc.advance_bar(bar);
        return lowest_value(state, src, length);
    }

    ExtremumState state;
    rt::FloatSeries src;
};

}  // namespace vuzad::ind
