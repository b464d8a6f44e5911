#pragma once
// Smoothed momentum composites: rates of change and logarithmic changes put
// through chains of averages. Every average is a call-site record of its own,
// and every value an average reads is set in its series before that average
// runs; lengths that are given enter the formulas unchecked.
#include <array>
#include <cmath>
#include <cstdint>
#include <tuple>

#include "indicators/basic/averages.hpp"
#include "indicators/basic/series.hpp"
#include "indicators/basic/weighted.hpp"
#include "indicators/basic/window_sums.hpp"
#include "market/ctx.hpp"
#include "runtime/ctx.hpp"
#include "runtime/params.hpp"
#include "runtime/series.hpp"

namespace vuzad::ind {

// trix = 10000 × (e3 − e3[1]) with e1, e2, e3 = ema chained three times over
// ln(close); first value on evaluation 3n − 1; a
// close of 0 gives −infinity into the averages, a negative close NaN. The src
// input is accepted and never read.
struct Incr_fn_trix_afe93d : rt::Script<rt::BarReads{.close = 1}> {
    static constexpr const char* name = "Incr_fn_trix_afe93d";
    static constexpr std::array params{
        rt::series_input("_6908_src", "accepted and never read: TRIX always reads the close"),
        rt::int_option("_6909_length", 18, rt::length_meaning),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes = "`10000 * (e3 - e3[1])`, e3 the EMA of `length` taken three times over ln(close).",
        .warmup = "first value on bar 3 `length` - 1 (53 with the default)",
        .na = "a close of 0 gives -infinity into the averages, a negative close NaN",
        .missing =
            "NaN on the NaN bar and the bar after it; the three EMAs of ln(close) restart from their seeds "
            "(the EMA's rule), so the values after a gap are off by an amount that shrinks from bar to bar",
    };
    using Script::Script;

    // The average is of the log of the bar's close: src is taken and never
    // read, so no history of it is kept.
    double eval(const rt::BarRef& bar, double /*src*/, rt::OptInt n) {
        sc.advance_bar(bar);
        e3.carry_forward();
        e2.carry_forward();
        e1.carry_forward();
        log_close.carry_forward();
        log_close.set(std::log(rt::get<0>(sc.close)));
        e1.set(first_average.ema(log_close, n));
        e2.set(second_average.ema(e1, n));
        e3.set(third_average.ema(e2, n));
        return 10000.0 * (rt::get<0>(e3) - rt::get<1>(e3));
    }

    EmaState third_average;
    EmaState second_average;
    EmaState first_average;
    // Read one evaluation back only.
    rt::Recent<double, 2> e3;
    rt::FloatSeries e2;
    rt::FloatSeries e1;
    rt::FloatSeries log_close;
};

// true strength index = 100 × (ema(ema(Δsrc, l), s) / ema(ema(|Δsrc|, l), s)),
// Δsrc = src − src[1]: bounded by ±100, a
// steady rise gives 100. First value on evaluation l + s, the
// change being NaN on the first; a flat src gives 0 / 0 = NaN (no zero test).
struct Incr_fn_true_strength_index_ea81e3 : rt::Script<> {
    static constexpr const char* name = "Incr_fn_true_strength_index_ea81e3";
    static constexpr std::array params{
        rt::series_input("_6911_src", rt::source_meaning),
        rt::int_option("_6912_long_length", 25, "the first smoothing"),
        rt::int_option("_6913_short_length", 13, "the second smoothing"),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes =
            "`100 * ema(ema(change(src), long_length), short_length) / ema(ema(abs(change(src)), "
            "long_length), short_length)`: 100 on a steady rise, -100 on a steady fall.",
        .warmup = "first value on bar `long_length` + `short_length` (38 with the defaults)",
        .na = "no zero test: a flat src gives NaN (0 / 0)",
        .missing =
            "NaN on the NaN bar; the four EMAs restart from their seeds (the EMA's rule), so the values after "
            "a gap are off by an amount that shrinks from bar to bar",
    };
    using Script::Script;

    double eval(const rt::BarRef& bar, double src_value, rt::OptInt l, rt::OptInt s) {
        src.push(src_value);
        sc.advance_bar(bar);
        numerator_long_average.carry_forward();
        denominator_long_average.carry_forward();
        change.carry_forward();
        absolute_change.carry_forward();
        const double c = rt::get<0>(src) - rt::get<1>(src);
        change.set(c);
        numerator_long_average.set(numerator_long.ema(change, l));
        const double p = numerator_short.ema(numerator_long_average, s);
        absolute_change.set(std::fabs(c));
        denominator_long_average.set(denominator_long.ema(absolute_change, l));
        const double q = denominator_short.ema(denominator_long_average, s);
        return 100.0 * (p / q);
    }

    EmaState numerator_short;
    EmaState numerator_long;
    EmaState denominator_short;
    EmaState denominator_long;
    rt::FloatSeries numerator_long_average;
    rt::FloatSeries denominator_long_average;
    rt::FloatSeries change;
    rt::FloatSeries absolute_change;
    // Read at offsets 0 and 1 only.
    rt::Recent<double, 2> src;
};

// know sure thing: k = ((A1 + (A2 + A2)) + 3 A3) + 4 A4 with A_i = sma(roc(src,
// r_i), m_i), and the signal sma(k, g); the pair (k, signal); each average warms up on the valid rates it has seen.
struct Incr_fn_know_sure_thing_a5585c : rt::Script<> {
    static constexpr const char* name = "Incr_fn_know_sure_thing_a5585c";
    static constexpr std::array params{
        rt::series_input("_6888_src", rt::source_meaning),
        rt::int_option("_6889_roc_length1", 10, "bars back of rate of change 1"),
        rt::int_option("_6890_roc_length2", 15, "bars back of rate of change 2"),
        rt::int_option("_6891_roc_length3", 20, "bars back of rate of change 3"),
        rt::int_option("_6892_roc_length4", 30, "bars back of rate of change 4"),
        rt::int_option("_6893_sma_length1", 10, "smoothing of rate of change 1"),
        rt::int_option("_6894_sma_length2", 10, "smoothing of rate of change 2"),
        rt::int_option("_6895_sma_length3", 10, "smoothing of rate of change 3"),
        rt::int_option("_6896_sma_length4", 15, "smoothing of rate of change 4"),
        rt::int_option("_6897_sig_length", 9, "the signal average's length"),
    };
    static constexpr std::array results{"kst", "signal"};
    static constexpr rt::About about{
        .computes =
            "`kst = A1 + 2 A2 + 3 A3 + 4 A4` with `Ai = sma(roc(src, roc_lengthi), sma_lengthi)`, and `signal "
            "= sma(kst, sig_length)`.",
        .warmup = "kst first on bar 45 and the signal on bar 53 with the defaults",
        .na = "each average warms up on the valid rates it has seen",
        .missing =
            "a NaN bar makes each rate of change NaN on it and `roc_length`i bars later, and each average "
            "counts those as 0 for its length (the SMA's rule), so kst is off for max(`roc_length`i + "
            "`sma_length`i) bars (45 with the defaults) and the signal `sig_length` - 1 bars longer",
    };
    using Script::Script;

    std::tuple<double, double> eval(const rt::BarRef& bar, double src_value, rt::OptInt roc_length1,
                                    rt::OptInt roc_length2, rt::OptInt roc_length3, rt::OptInt roc_length4,
                                    rt::OptInt sma_length1, rt::OptInt sma_length2, rt::OptInt sma_length3,
                                    rt::OptInt sma_length4, rt::OptInt sig_length) {
        src.push(src_value);
        sc.advance_bar(bar);
        for (rt::FloatSeries& r : roc) r.carry_forward();
        kst.carry_forward();
        const std::array<rt::OptInt, 4> roc_lengths{roc_length1, roc_length2, roc_length3, roc_length4};
        const std::array<rt::OptInt, 4> sma_lengths{sma_length1, sma_length2, sma_length3, sma_length4};
        std::array<double, 4> a{};
        for (std::size_t i = 0; i < a.size(); ++i) {
            roc[i].set(rate_of_change(src, roc_lengths[i]));
            a[i] = roc_average[i].sma(roc[i], sma_lengths[i]);
        }
        const double k = ((a[0] + (a[1] + a[1])) + 3.0 * a[2]) + 4.0 * a[3];
        kst.set(k);
        return {k, signal_average.sma(kst, sig_length)};
    }

    std::array<SmaState, 4> roc_average;
    SmaState signal_average;
    std::array<rt::FloatSeries, 4> roc;
    rt::FloatSeries kst;
    rt::FloatSeries src;
};

// coppock curve = wma(roc(src, long) + roc(src, short), w); first value on
// evaluation max(long, short) + w; NaN while one of the last w sums is NaN, and for w ≤ 0.
struct Incr_fn_coppock_curve_b994ba : rt::Script<> {
    static constexpr const char* name = "Incr_fn_coppock_curve_b994ba";
    static constexpr std::array params{
        rt::series_input("_6788_src", rt::source_meaning),
        rt::int_option("_6789_wma_length", 10, "the length of the weighted average"),
        rt::int_option("_6790_long_roc_length", 14, "bars back of the first rate of change"),
        rt::int_option("_6791_short_roc_length", 11, "bars back of the second rate of change"),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes = "`wma(roc(src, long_roc_length) + roc(src, short_roc_length), wma_length)`.",
        .warmup = "first value on bar max(roc lengths) + `wma_length` (24 with the defaults)",
        .na = "NaN while one of the last `wma_length` sums is NaN, and for `wma_length` <= 0",
        .missing =
            "both rates of change are NaN on the NaN bar, and again `short_roc_length` and `long_roc_length` "
            "bars later, and each NaN rate makes the result NaN for `wma_length` bars",
    };
    using Script::Script;

    double eval(const rt::BarRef& bar, double src_value, rt::OptInt wma_length, rt::OptInt long_roc_length,
                rt::OptInt short_roc_length) {
        src.push(src_value);
        sc.advance_bar(bar);
        push_roc_sum(long_roc_length, short_roc_length);
        // The curve's weights w(w − i) are the linearly weighted average's.
        return Incr_fn_lwma_84b5a6::step(roc_sum, wma_length);
    }

    // The block: the sums of rates of all its bars first, then their
    // averages; warm-ups and lengths ≤ 0 go bar by bar.
    bool eval_block(const rt::BarBlock& bars, double* out, const double* src_values, rt::OptInt w,
                    rt::OptInt long_length, rt::OptInt short_length) {
        if (!sums::holds_coming_windows(roc_sum.size(), w)) return false;
        rt::push_block(sc, src, bars, src_values, [&](std::size_t) { push_roc_sum(long_length, short_length); });
        Incr_fn_lwma_84b5a6::step_block(roc_sum, *w, bars.size, out);
        return true;
    }

    rt::FloatSeries roc_sum;
    rt::FloatSeries src;

private:
    void push_roc_sum(rt::OptInt long_length, rt::OptInt short_length) {
        roc_sum.carry_forward();
        const double a = rate_of_change(src, long_length);
        const double b = rate_of_change(src, short_length);
        roc_sum.set(a + b);
    }
};

}  // namespace vuzad::ind
