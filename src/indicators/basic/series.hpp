#pragma once
// Series built-ins: tests and totals over the last value or two of a series.
//
// Building block, stateless (reads the series only):
//   double rate_of_change(const rt::FloatSeries& x, rt::OptInt r)
//       the rate of change of x over r bars, the one formula of roc and of the
//       composites built on it.
#include <cstdint>
#include <utility>

#include "runtime/ctx.hpp"
#include "runtime/params.hpp"
#include "runtime/series.hpp"

namespace vuzad::ind {

// (100 × (x − x[r])) / x[r]: the difference is scaled first, then divided.
// NaN when x[r] is NaN or past the history (a negative r reaches past it);
// no zero test on x[r].
inline double rate_of_change(const rt::FloatSeries& x, rt::OptInt r) {
    const double back = r ? x.get(*r) : rt::na_float;
    return (100.0 * (x.get(0) - back)) / back;
}

// accdist: total = nz(total) + nz(((close − low) − (high − close)) / (high − low) × volume);
// a value from the first bar; a bar with a missing price or volume, or with
// high = low = close, adds 0.
struct Incr_fn_accdist_00d72e : rt::Script<rt::BarReads{.high = 1, .low = 1, .close = 1, .volume = 1}> {
    static constexpr const char* name = "Incr_fn_accdist_00d72e";
    static constexpr const char* params = "";
    using Script::Script;
    double eval(const rt::BarRef& bar);

    double total = rt::na_float;
};

// cum: total = nz(total) + src; a value from the first bar; a NaN input gives
// NaN and the sum restarts from 0 after it.
struct Incr_fn_cum_2800fd : rt::Script<> {
    static constexpr const char* name = "Incr_fn_cum_2800fd";
    static constexpr const char* params = "_6647_src=...";
    using Script::Script;
    double eval(const rt::BarRef& bar, double src_value);

    rt::FloatSeries src;
    double total = 0.0;
};

// change: src − src[1]; NaN on the first bar and when either value is NaN.
struct Incr_fn_change_8829cf : rt::Script<> {
    static constexpr const char* name = "Incr_fn_change_8829cf";
    static constexpr const char* params = "_6649_src=...";
    using Script::Script;
    double eval(const rt::BarRef& bar, double src_value);

    rt::FloatSeries src;
};

// barssince: 0 when the condition holds, else one more than before; na until
// the condition has held once (false and na both count as not holding).
struct Incr_fn_barssince_738b6b : rt::Script<> {
    static constexpr const char* name = "Incr_fn_barssince_738b6b";
    static constexpr const char* params = "_6651_condition=None";
    static constexpr const char* collect_params = "_6651_condition=...";
    using Script::Script;
    rt::OptInt eval(const rt::BarRef& bar, rt::Bool3 condition_value);

    rt::OptInt count;
    rt::BoolSeries condition;
};

// roc: (100 × (src − src[n])) / src[n], default n 14; NaN for the first n bars
// and for a negative n; no zero test on src[n].
struct Incr_fn_roc_35ada7 : rt::Script<> {
    static constexpr const char* name = "Incr_fn_roc_35ada7";
    static constexpr const char* params = "_6653_src=..., _6654_length=None";
    using Script::Script;
    double eval(const rt::BarRef& bar, double src_value, rt::IntParam length);

    rt::FloatSeries src;
};

// crossover: source1 > source2 now and source2[1] ≥ source1[1]; na when a
// current value is NaN; false on the first bar.
struct Incr_fn_crossover_82ca90 : rt::Script<> {
    static constexpr const char* name = "Incr_fn_crossover_82ca90";
    static constexpr const char* params = "_6656_source1=..., _6657_source2=...";
    using Script::Script;
    rt::Bool3 eval(const rt::BarRef& bar, double source1_value, double source2_value);

    rt::FloatSeries source1;
    rt::FloatSeries source2;
};

// crossunder: source1 < source2 now and source1[1] ≥ source2[1]; na when a
// current value is NaN; false on the first bar.
struct Incr_fn_crossunder_5c6bf2 : rt::Script<> {
    static constexpr const char* name = "Incr_fn_crossunder_5c6bf2";
    static constexpr const char* params = "_6659_source1=..., _6660_source2=...";
    using Script::Script;
    rt::Bool3 eval(const rt::BarRef& bar, double source1_value, double source2_value);

    rt::FloatSeries source1;
    rt::FloatSeries source2;
};

// cross: the sides swapped strictly (equal previous values are no cross); na
// when a current value is NaN; false on the first bar.
struct Incr_fn_cross_2e18b2 : rt::Script<> {
    static constexpr const char* name = "Incr_fn_cross_2e18b2";
    static constexpr const char* params = "_6662_source1=..., _6663_source2=...";
    using Script::Script;
    rt::Bool3 eval(const rt::BarRef& bar, double source1_value, double source2_value);

    rt::FloatSeries source1;
    rt::FloatSeries source2;
};

}  // namespace vuzad::ind
