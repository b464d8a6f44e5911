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
#include <cstdint>

#include "runtime/ctx.hpp"
#include "runtime/params.hpp"
#include "runtime/series.hpp"

namespace vuzad::ind {

// The state of one scan call site: how many times it was called, whatever the
// value, the length or the result.
struct ExtremumState {
    rt::OptInt bars_seen = 0;
};

// The window value at a scan's result (its reported offset): NaN while the
// scan is warming up and gives na.
inline double extremum_value(const rt::FloatSeries& x, rt::OptInt offset) {
    return offset ? x.get(-*offset) : rt::na_float;
}

namespace detail {

// One rescan of the window per call. Among equal extremes the oldest bar
// wins, and a NaN is passed over: the script loop takes a value when it is ≥
// (highest) or ≤ (lowest) the extreme so far, visiting the current value
// first and then one offset further back each round. It ends at the oldest
// offset holding the extreme of the current value and the window's non-NaN
// values, which is found here as that extreme first and then the oldest
// offset equal to it (== as the loop compares, so −0 equals +0), with no
// branch on the data: where the running extreme moves is as good as random,
// so such a branch could not be predicted. A NaN current value is never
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
    return -best;
}

}  // namespace detail

// highestbars: −(offset of the highest non-NaN value in the window); the
// current value seeds the search, so a NaN current value gives 0. Warm-up:
// na for the first length − 1 calls. Length ≤ 0: compares one bar back only.
struct Incr_fn_highestbars_054f68 : rt::Script<> {
    static constexpr const char* name = "Incr_fn_highestbars_054f68";
    static constexpr std::array params{
        rt::series_input("_6665_src", "the values searched"),
        rt::int_option("_6666_length", 14, rt::length_meaning),
    };
    static constexpr std::array results{"offset"};
    static constexpr rt::About about{
        .computes =
            "Minus the number of bars back to the highest `src` of the last `length` bars (0 is the current "
            "bar, -3 three bars ago); ties go to the oldest bar.",
        .warmup = "None for the first `length` - 1 bars",
        .na =
            "NaN values in the window are skipped; a NaN current value gives 0; a length of 0 or below compares "
            "with the previous bar only",
        .missing =
            "a NaN value is skipped while it is in the window (`length` bars), so the offset points past it; a "
            "NaN current value gives 0",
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
        rt::series_input("_6668_src", "the values searched"),
        rt::int_option("_6669_length", 14, rt::length_meaning),
    };
    static constexpr std::array results{"offset"};
    static constexpr rt::About about{
        .computes =
            "Minus the number of bars back to the lowest `src` of the last `length` bars (0 is the current "
            "bar); ties go to the oldest bar.",
        .warmup = "None for the first `length` - 1 bars",
        .na =
            "NaN values in the window are skipped; a NaN current value gives 0; a length of 0 or below compares "
            "with the previous bar only",
        .missing =
            "a NaN value is skipped while it is in the window (`length` bars), so the offset points past it; a "
            "NaN current value gives 0",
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

// highest: src at the highestbars offset; NaN during the
// warm-up and whenever the current value is NaN.
struct Incr_fn_highest_7a8c77 : rt::Script<> {
    static constexpr const char* name = "Incr_fn_highest_7a8c77";
    static constexpr std::array params{
        rt::series_input("_6671_src", "the values searched"),
        rt::int_option("_6672_length", 14, rt::length_meaning),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes = "The highest `src` of the last `length` bars.",
        .warmup = "NaN for the first `length` - 1 bars",
        .na = "NaN values in the window are skipped; NaN whenever the current value is NaN",
        .missing =
            "NaN on the NaN bar; for the next `length` - 1 bars the window skips it and gives the extreme of "
            "the valid values",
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
        rt::series_input("_6674_src", "the values searched"),
        rt::int_option("_6675_length", 14, rt::length_meaning),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes = "The lowest `src` of the last `length` bars.",
        .warmup = "NaN for the first `length` - 1 bars",
        .na = "NaN values in the window are skipped; NaN whenever the current value is NaN",
        .missing =
            "NaN on the NaN bar; for the next `length` - 1 bars the window skips it and gives the extreme of "
            "the valid values",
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
