#pragma once
// Smoothed momentum composites: rates of change and logarithmic changes put
// through chains of averages. Every average is a call-site record of its own,
// and every value an average reads is set in its series before that average
// runs; lengths that are given enter the formulas unchecked.
#include <array>
#include <cstdint>
#include <tuple>
#include <utility>

#include "core/ctx.hpp"
#include "indicators/basic/averages.hpp"
#include "runtime/ctx.hpp"
#include "runtime/params.hpp"
#include "runtime/series.hpp"

namespace vuzad::ind {

// trix = 10000 × (e3 − e3[1]) with e1, e2, e3 = ema chained three times over
// ln(close), n default 18; first value on evaluation 3n − 1 (the 53rd); a
// close of 0 gives −infinity into the averages, a negative close NaN. The src
// input is accepted and never read.
struct Incr_fn_trix_afe93d : rt::Script<rt::BarReads{.close = 1}> {
    static constexpr const char* name = "Incr_fn_trix_afe93d";
    static constexpr const char* params = "_6908_src=..., _6909_length=None";
    using Script::Script;
    double eval(const rt::BarRef& bar, double src_value, rt::IntParam length);

    EmaState third_average;
    EmaState second_average;
    EmaState first_average;
    rt::FloatSeries e3;
    rt::FloatSeries e2;
    rt::FloatSeries e1;
    rt::FloatSeries log_close;
    rt::FloatSeries src;
};

// true strength index = 100 × (ema(ema(src, l), s) / ema(ema(|Δsrc|, l), s)),
// long 25 and short 13 by default: the numerator smooths the level of src,
// not its change, so the result is not bounded by ±100. First value on
// evaluation l + s (the 38th); a flat src gives +infinity (no zero test).
struct Incr_fn_true_strength_index_ea81e3 : rt::Script<> {
    static constexpr const char* name = "Incr_fn_true_strength_index_ea81e3";
    static constexpr const char* params = "_6911_src=..., _6912_long_length=None, _6913_short_length=None";
    using Script::Script;
    double eval(const rt::BarRef& bar, double src_value, rt::IntParam long_length, rt::IntParam short_length);

    EmaState numerator_short;
    EmaState numerator_long;
    EmaState denominator_short;
    EmaState denominator_long;
    rt::FloatSeries change;
    rt::FloatSeries numerator_long_average;
    rt::FloatSeries denominator_long_average;
    rt::FloatSeries absolute_change;
    rt::FloatSeries src;
};

// know sure thing: k = ((A1 + (A2 + A2)) + 3 A3) + 4 A4 with A_i = sma(roc(src,
// r_i), m_i) (r 10, 15, 20, 30; m 10, 10, 10, 15), and the signal sma(k, g),
// g 9; the pair (k, signal). With the defaults k comes on evaluation 45 and
// the signal on 53; each average warms up on the valid rates it has seen.
struct Incr_fn_know_sure_thing_a5585c : rt::Script<> {
    static constexpr const char* name = "Incr_fn_know_sure_thing_a5585c";
    static constexpr const char* params =
        "_6888_src=..., _6889_roc_length1=None, _6890_roc_length2=None, _6891_roc_length3=None, "
        "_6892_roc_length4=None, _6893_sma_length1=None, _6894_sma_length2=None, _6895_sma_length3=None, "
        "_6896_sma_length4=None, _6897_sig_length=None";
    using Script::Script;
    std::tuple<double, double> eval(const rt::BarRef& bar, double src_value, rt::IntParam roc_length1,
                                    rt::IntParam roc_length2, rt::IntParam roc_length3, rt::IntParam roc_length4,
                                    rt::IntParam sma_length1, rt::IntParam sma_length2, rt::IntParam sma_length3,
                                    rt::IntParam sma_length4, rt::IntParam sig_length);

    std::array<SmaState, 4> roc_average;
    SmaState signal_average;
    std::array<rt::FloatSeries, 4> roc;
    rt::FloatSeries kst;
    rt::FloatSeries src;
};

// coppock curve = wma(roc(src, long) + roc(src, short), w), w 10, long 14,
// short 11 by default; first value on evaluation max(long, short) + w (the
// 24th); NaN while one of the last w sums is NaN, and for w ≤ 0.
struct Incr_fn_coppock_curve_b994ba : rt::Script<> {
    static constexpr const char* name = "Incr_fn_coppock_curve_b994ba";
    static constexpr const char* params =
        "_6788_src=..., _6789_wma_length=None, _6790_long_roc_length=None, _6791_short_roc_length=None";
    using Script::Script;
    double eval(const rt::BarRef& bar, double src_value, rt::IntParam wma_length, rt::IntParam long_roc_length,
                rt::IntParam short_roc_length);

    rt::FloatSeries roc_sum;
    rt::FloatSeries src;
};

}  // namespace vuzad::ind
