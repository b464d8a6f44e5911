/*
 * Defines the versions of the momentum composites that resolve their parameters, one bar per call:
 * each pushes the source value, advances the bar context, carries every series forward, resolves
 * any unset length to its default, then sets each series before the average that reads it runs.
 */
#include "indicators/composite/momentum.hpp"

#include <cmath>

#include "indicators/basic/series.hpp"
#include "indicators/basic/weighted.hpp"

namespace vuzad::ind {

double Incr_fn_trix_afe93d::eval(const rt::BarRef& bar, double src_value, rt::IntParam length) {
    src.push(src_value);
    sc.advance_bar(bar);
    e3.carry_forward();
    e2.carry_forward();
    e1.carry_forward();
    log_close.carry_forward();
    const rt::OptInt n = length.resolve(18);
    // A close of 0 gives −infinity and a negative close gives NaN, both fed into the chained
    // averages.
    log_close.set(std::log(sc.close.get(0)));
    e1.set(first_average.ema(log_close, n));
    e2.set(second_average.ema(e1, n));
    e3.set(third_average.ema(e2, n));
    // e3.get(1) is the value set on the previous evaluation, so this is the one-bar change of the
    // triple average.
    return 10000.0 * (e3.get(0) - e3.get(1));
}

double Incr_fn_true_strength_index_ea81e3::eval(const rt::BarRef& bar, double src_value, rt::IntParam long_length,
                                                rt::IntParam short_length) {
    src.push(src_value);
    sc.advance_bar(bar);
    change.carry_forward();
    numerator_long_average.carry_forward();
    denominator_long_average.carry_forward();
    absolute_change.carry_forward();
    const rt::OptInt l = long_length.resolve(25);
    const rt::OptInt s = short_length.resolve(13);
    // Past the history src.get(1) is NaN, so the change is NaN on the first evaluation.
    const double c = src.get(0) - src.get(1);
    change.set(c);
    numerator_long_average.set(numerator_long.ema(src, l));
    const double p = numerator_short.ema(numerator_long_average, s);
    absolute_change.set(std::fabs(c));
    denominator_long_average.set(denominator_long.ema(absolute_change, l));
    const double q = denominator_short.ema(denominator_long_average, s);
    // No zero test on q: a flat source gives 0 / 0.
    return 100.0 * (p / q);
}

std::tuple<double, double> Incr_fn_know_sure_thing_a5585c::eval(
    const rt::BarRef& bar, double src_value, rt::IntParam roc_length1, rt::IntParam roc_length2,
    rt::IntParam roc_length3, rt::IntParam roc_length4, rt::IntParam sma_length1, rt::IntParam sma_length2,
    rt::IntParam sma_length3, rt::IntParam sma_length4, rt::IntParam sig_length) {
    src.push(src_value);
    sc.advance_bar(bar);
    // Every series is carried forward on each evaluation, so all four rates keep the same offsets.
    for (rt::FloatSeries& r : roc) r.carry_forward();
    kst.carry_forward();
    const std::array<rt::OptInt, 4> roc_lengths{roc_length1.resolve(10), roc_length2.resolve(15),
                                                roc_length3.resolve(20), roc_length4.resolve(30)};
    const std::array<rt::OptInt, 4> sma_lengths{sma_length1.resolve(10), sma_length2.resolve(10),
                                                sma_length3.resolve(10), sma_length4.resolve(15)};
    std::array<double, 4> a{};
    for (std::size_t i = 0; i < a.size(); ++i) {
        // With r = 10, src = 110 now and 100 ten bars back: (100 × 10) / 100 = 10.
        roc[i].set(rate_of_change(src, roc_lengths[i]));
        a[i] = roc_average[i].sma(roc[i], sma_lengths[i]);
    }
    // With all four averages at 1: 1 + 2 + 3 + 4 = 10.
    const double k = ((a[0] + (a[1] + a[1])) + 3.0 * a[2]) + 4.0 * a[3];
    kst.set(k);
    // The signal reads kst after it is set, so this bar's k is part of its average.
    return {k, signal_average.sma(kst, sig_length.resolve(9))};
}

double Incr_fn_coppock_curve_b994ba::eval(const rt::BarRef& bar, double src_value, rt::IntParam wma_length,
                                          rt::IntParam long_roc_length, rt::IntParam short_roc_length) {
    src.push(src_value);
    sc.advance_bar(bar);
    roc_sum.carry_forward();
    const double a = rate_of_change(src, long_roc_length.resolve(14));
    const double b = rate_of_change(src, short_roc_length.resolve(11));
    // The sum is NaN until both rates exist; with the defaults it first exists on evaluation 15.
    roc_sum.set(a + b);
    // The curve's weights w(w − i) are the linearly weighted average's.
    return Incr_fn_lwma_84b5a6::step(roc_sum, wma_length.resolve(10));
}

}  // namespace vuzad::ind
