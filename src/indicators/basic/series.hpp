#pragma once
// Series built-ins: tests and totals over the last value or two of a series.
//
// Building block, stateless (reads the series only): rate_of_change, the one
// formula of roc and of the composites built on it, described at its section.
#include <array>
#include <cmath>
#include <cstdint>

#include "runtime/ctx.hpp"
#include "runtime/params.hpp"
#include "runtime/series.hpp"

namespace vuzad::ind {

// The rate of change of x over r bars (a resolved length):
// (100 × (x − x[r])) / x[r]: the difference is scaled first, then divided.
// NaN when x[r] is NaN or past the history (a negative r reaches past it);
// no zero test on x[r].
inline double rate_of_change(const rt::FloatSeries& x, rt::OptInt r) {
    const double back = r ? x.get(*r) : rt::na_float;
    return (100.0 * (rt::get<0>(x) - back)) / back;
}

// accdist: total = nz(total) + nz(((close − low) − (high − close)) / (high − low) × volume);
// a value from the first bar; a bar with a missing price or volume, or with
// high = low = close, adds 0.
struct Incr_fn_accdist_00d72e : rt::Script<rt::BarReads{.high = 1, .low = 1, .close = 1, .volume = 1}> {
    static constexpr const char* name = "Incr_fn_accdist_00d72e";
    static constexpr std::array<rt::ParamDecl, 0> params{};
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes =
            "The running total of ((close - low) - (high - close)) / (high - low) * volume, from the bar's "
            "own prices.",
        .warmup = "a value from the first bar",
        .na =
            "a bar with a missing price or volume, or with high = low = close, adds 0; high = low with another "
            "close adds an infinity, which stays in the total",
        .missing = "a bar with a NaN price or volume adds 0, so every later total lacks that bar's term for good",
    };
    using Script::Script;

    double eval(const rt::BarRef& bar) {
        sc.advance_bar(bar);
        const double high = rt::get<0>(sc.high);
        const double low = rt::get<0>(sc.low);
        const double close = rt::get<0>(sc.close);
        const double m = ((close - low) - (high - close)) / (high - low);
        const double v = m * rt::get<0>(sc.volume);
        total = rt::nz(total) + rt::nz(v);
        return total;
    }

    double total = rt::na_float;
};

// cum: total = nz(total) + src; a value from the first bar; a NaN input gives
// NaN and the sum restarts from 0 after it.
struct Incr_fn_cum_2800fd : rt::Script<> {
    static constexpr const char* name = "Incr_fn_cum_2800fd";
    static constexpr std::array params{
        rt::series_input("_6647_src", "the value to add up"),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes = "The running total of `src`.",
        .warmup = "a value from the first bar",
        .na = "a NaN input gives NaN, and the total starts again from 0 after it",
        .missing =
            "a NaN input gives NaN and the total starts again from 0 with the next value, so every later total "
            "lacks the values before the gap",
    };
    using Script::Script;

    double eval(const rt::BarRef& bar, double src_value) {
        src.push(src_value);
        sc.advance_bar(bar);
        total = rt::nz(total) + rt::get<0>(src);
        return total;
    }

    // Read on this evaluation only.
    rt::Recent<double, 1> src;
    double total = 0.0;
};

// change: src − src[1]; NaN on the first bar and when either value is NaN.
struct Incr_fn_change_8829cf : rt::Script<> {
    static constexpr const char* name = "Incr_fn_change_8829cf";
    static constexpr std::array params{
        rt::series_input("_6649_src", "the value whose change is taken"),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes = "`src - src[1]`: the change since the previous bar.",
        .warmup = "NaN on the first bar",
        .na = "NaN when either value is NaN",
        .missing =
            "NaN on the NaN bar and on the bar after it (whose previous value is NaN); later values are "
            "unaffected",
    };
    using Script::Script;

    double eval(const rt::BarRef& bar, double src_value) {
        src.push(src_value);
        sc.advance_bar(bar);
        return rt::get<0>(src) - rt::get<1>(src);
    }

    // Read one evaluation back at most.
    rt::Recent<double, 2> src;
};

// barssince: 0 when the condition holds, else one more than before; na until
// the condition has held once (false and na both count as not holding).
struct Incr_fn_barssince_738b6b : rt::Script<> {
    static constexpr const char* name = "Incr_fn_barssince_738b6b";
    static constexpr std::array params{
        rt::condition_input("_6651_condition", "the condition tested"),
    };
    static constexpr std::array results{"bars"};
    static constexpr rt::About about{
        .computes =
            "The number of bars since `condition` was last True: 0 on a True bar, one more on each bar after "
            "it.",
        .warmup = "None until the condition has been True once",
        .na = "False and None both count as not holding; in `collect` the bars past the end of the list see None",
        .missing = "a None condition counts as False, so the count goes on through a gap",
    };
    using Script::Script;

    rt::OptInt eval(const rt::BarRef& bar, rt::Bool3 condition_value) {
        condition.push(condition_value);
        sc.advance_bar(bar);
        if (rt::get<0>(condition) == rt::Bool3::True) {
            count = 0;
        } else if (count) {
            count = *count + 1;
        }
        return count;
    }

    rt::OptInt count;
    rt::BoolSeries condition;
};

// roc: (100 × (src − src[n])) / src[n]; NaN for the first n bars
// and for a negative n; no zero test on src[n].
struct Incr_fn_roc_35ada7 : rt::Script<> {
    static constexpr const char* name = "Incr_fn_roc_35ada7";
    static constexpr std::array params{
        rt::series_input("_6653_src", rt::source_meaning),
        rt::int_option("_6654_length", 14, "bars back"),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes = "`100 * (src - src[length]) / src[length]`, in percent.",
        .warmup = "NaN for the first `length` bars",
        .na = "NaN for a negative length; no zero test on `src[length]` (a zero gives an infinity, or NaN for 0 / 0)",
        .missing =
            "NaN on the NaN bar and again `length` bars later, where it is the value compared with; other "
            "values are unaffected",
    };
    using Script::Script;

    double eval(const rt::BarRef& bar, double src_value, rt::OptInt length) {
        src.push(src_value);
        sc.advance_bar(bar);
        const rt::OptInt n = length;
        // The warm-up is na itself, whatever NaN the current value carries. A
        // negative length, taken as unsigned, always reaches past the history.
        if (!n || static_cast<std::uint64_t>(*n) >= src.size()) return rt::na_float;
        return rate_of_change(src, n);
    }

    rt::FloatSeries src;
};

namespace detail {

// The history of one side of a cross test: read one evaluation back at most.
using CrossSide = rt::Recent<double, 2>;

// One evaluation of a cross test. The three share their na rule: a NaN
// current value on either side leaves the question open. `crossed(a, b, a1,
// b1)` sees the current and previous values; comparisons with a NaN previous
// value are false.
template <class Sc, class Crossed>
rt::Bool3 cross_eval(Sc& sc, const rt::BarRef& bar, CrossSide& s1, CrossSide& s2, double v1, double v2,
                     Crossed crossed) {
    s1.push(v1);
    s2.push(v2);
    sc.advance_bar(bar);
    const double a = rt::get<0>(s1);
    const double b = rt::get<0>(s2);
    if (std::isnan(a) || std::isnan(b)) return rt::Bool3::Na;
    return rt::bool3(crossed(a, b, rt::get<1>(s1), rt::get<1>(s2)));
}

}  // namespace detail

// What the crossing tests share of their declarations: what they give for NaN
// values and after them, and the meanings of the two inputs.
inline constexpr const char* cross_na = "None when a current value is NaN; False when a previous value is NaN";
inline constexpr const char* cross_missing =
    "None on a bar whose current value is NaN and False on the bar after it, whatever the values; later bars are "
    "unaffected";
inline constexpr const char* crossing_meaning = "the series that crosses";
inline constexpr const char* crossed_meaning = "the series crossed";

// crossover: source1 > source2 now and source2[1] ≥ source1[1]; na when a
// current value is NaN; false on the first bar.
struct Incr_fn_crossover_82ca90 : rt::Script<> {
    static constexpr const char* name = "Incr_fn_crossover_82ca90";
    static constexpr std::array params{
        rt::series_input("_6656_source1", crossing_meaning),
        rt::series_input("_6657_source2", crossed_meaning),
    };
    static constexpr std::array results{"crossed"};
    static constexpr rt::About about{
        .computes =
            "True on the bar where `source1` crosses above `source2`: `source1 > source2` now and `source1[1] "
            "<= source2[1]`.",
        .warmup = "False on the first bar",
        .na = cross_na,
        .missing = cross_missing,
    };
    using Script::Script;

    rt::Bool3 eval(const rt::BarRef& bar, double source1_value, double source2_value) {
        return detail::cross_eval(sc, bar, source1, source2, source1_value, source2_value,
                                  [](double a, double b, double a1, double b1) { return a > b && b1 >= a1; });
    }

    detail::CrossSide source1;
    detail::CrossSide source2;
};

// crossunder: source1 < source2 now and source1[1] ≥ source2[1]; na when a
// current value is NaN; false on the first bar.
struct Incr_fn_crossunder_5c6bf2 : rt::Script<> {
    static constexpr const char* name = "Incr_fn_crossunder_5c6bf2";
    static constexpr std::array params{
        rt::series_input("_6659_source1", crossing_meaning),
        rt::series_input("_6660_source2", crossed_meaning),
    };
    static constexpr std::array results{"crossed"};
    static constexpr rt::About about{
        .computes =
            "True on the bar where `source1` crosses below `source2`: `source1 < source2` now and `source1[1] "
            ">= source2[1]`.",
        .warmup = "False on the first bar",
        .na = cross_na,
        .missing = cross_missing,
    };
    using Script::Script;

    rt::Bool3 eval(const rt::BarRef& bar, double source1_value, double source2_value) {
        return detail::cross_eval(sc, bar, source1, source2, source1_value, source2_value,
                                  [](double a, double b, double a1, double b1) { return a < b && a1 >= b1; });
    }

    detail::CrossSide source1;
    detail::CrossSide source2;
};

// cross: the sides swapped strictly (equal previous values are no cross); na
// when a current value is NaN; false on the first bar.
struct Incr_fn_cross_2e18b2 : rt::Script<> {
    static constexpr const char* name = "Incr_fn_cross_2e18b2";
    static constexpr std::array params{
        rt::series_input("_6662_source1", "the first series"),
        rt::series_input("_6663_source2", "the second series"),
    };
    static constexpr std::array results{"crossed"};
    static constexpr rt::About about{
        .computes =
            "True on the bar where `source1` and `source2` swap sides, in either direction; the previous "
            "values must differ strictly (equal previous values are no cross).",
        .warmup = "False on the first bar",
        .na = cross_na,
        .missing = cross_missing,
    };
    using Script::Script;

    rt::Bool3 eval(const rt::BarRef& bar, double source1_value, double source2_value) {
        return detail::cross_eval(
            sc, bar, source1, source2, source1_value, source2_value,
            [](double a, double b, double a1, double b1) { return (a > b && a1 < b1) || (a < b && a1 > b1); });
    }

    detail::CrossSide source1;
    detail::CrossSide source2;
};

}  // namespace vuzad::ind
