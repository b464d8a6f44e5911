/*
 * Implements the eval entry points of the volume and breadth scripts that take IntParam arguments.
 * Each one resolves its lengths to the defaults written here and then repeats the calculation from
 * the header. Every call first advances the script context to the new bar, so index 0 reads that
 * bar and index 1 the one before it. It then carries each owned series forward before setting the
 * series' current value and passing it to that call site's own EMA, SMA or window-sum record.
 * Those records keep state between calls, so calls on one instance build on each other bar by bar.
 */
#include "indicators/composite/volume.hpp"

#include <cmath>

namespace vuzad::ind {

double Incr_fn_elder_force_index_119abf::eval(const rt::BarRef& bar, rt::IntParam length) {
    sc.advance_bar(bar);
    force.carry_forward();
    // A length left unset falls back to 13, and the resolved value goes straight to the EMA.
    const rt::OptInt n = length.resolve(13);
    // Example: a close of 10 followed by 11, on a volume of 500, gives a force of 500.
    force.set((sc.close.get(0) - sc.close.get(1)) * sc.volume.get(0));
    return average.ema(force, n);
}

double Incr_fn_ease_of_movement_edefae::eval(const rt::BarRef& bar, rt::IntParam length, rt::IntParam divisor) {
    sc.advance_bar(bar);
    movement.carry_forward();
    const rt::OptInt n = length.resolve(14);
    // Example with the default divisor of 10000: an hl2 move of 0.5, a range of 2 and a volume of
    // 1,000,000 give 10000 × 0.5 × 2 / 1000000 = 0.01.
    const double dv = rt::to_float(divisor.resolve(10000));
    const double midpoint_move = sc.hl2.get(0) - sc.hl2.get(1);
    const double range = sc.high.get(0) - sc.low.get(0);
    movement.set(((dv * midpoint_move) * range) / sc.volume.get(0));
    return average.sma(movement, n);
}

double Incr_fn_money_flow_index_b3d0e8::eval(const rt::BarRef& bar, double src_value, rt::IntParam length) {
    src.push(src_value);
    sc.advance_bar(bar);
    positive_flow.carry_forward();
    negative_flow.carry_forward();
    const rt::OptInt n = length.resolve(14);
    const double x = src.get(0);
    const double volume = sc.volume.get(0);
    // An unknown change counts on both sides.
    const double change = x - src.get(1);
    const bool unknown = std::isnan(change);
    // Example: a rising src of 20 on a volume of 100 gives a positive flow of 2000 and a negative
    // flow of 0, while an unchanged src adds 0 to both.
    positive_flow.set(volume * (unknown || change > 0 ? x : 0.0));
    const double up = positive_sum.window_sum(positive_flow, n);
    negative_flow.set(volume * (unknown || change < 0 ? x : 0.0));
    const double down = negative_sum.window_sum(negative_flow, n);
    return strength_index(up, down);
}

double Incr_fn_chaikin_money_flow_a14709::eval(const rt::BarRef& bar, rt::IntParam length) {
    sc.advance_bar(bar);
    money_flow_volume.carry_forward();
    const rt::OptInt n = length.resolve(20);
    const double high = sc.high.get(0);
    const double low = sc.low.get(0);
    const double close = sc.close.get(0);
    // A bar without range moves no money (wherever its close lies); the test
    // is false for a NaN high or low, which then gives a NaN value.
    const bool no_range = high == low;
    // Example: high 14, low 10 and close 12 (mid-range) give (24 - 10 - 14) / 4 = 0, so no flow; a
    // close at 14 gives 1, which is the whole volume.
    money_flow_volume.set(no_range ? 0.0 : ((((close + close) - low) - high) / (high - low)) * sc.volume.get(0));
    const double flow = money_flow_sum.window_sum(money_flow_volume, n);
    const double volume = volume_sum.window_sum(sc.volume, n);
    return flow / volume;
}

double Incr_fn_volume_oscillator_3a615c::eval(const rt::BarRef& bar, rt::IntParam short_length,
                                              rt::IntParam long_length) {
    sc.advance_bar(bar);
    const double a = short_average.ema(sc.volume, short_length.resolve(5));
    const double b = long_average.ema(sc.volume, long_length.resolve(10));
    // Example: a short EMA of 120 against a long EMA of 100 gives 100 × 20 / 100 = 20.
    return 100.0 * ((a - b) / b);
}

double Incr_fn_advance_decline_ratio_cf64fb::eval(const rt::BarRef& bar, rt::IntParam length) {
    sc.advance_bar(bar);
    advance.carry_forward();
    decline.carry_forward();
    const rt::OptInt n = length.resolve(9);
    // Example: 6 advances and 3 declines over the window give a ratio of 2.
    const double g = sc.close.get(0) - sc.open.get(0);
    // A close equal to its open counts as an advance; a NaN difference fails both tests and counts
    // as neither.
    advance.set(0.0 <= g ? 1.0 : 0.0);
    const double up = advance_count.window_sum(advance, n);
    decline.set(g < 0.0 ? 1.0 : 0.0);
    const double down = decline_count.window_sum(decline, n);
    // No declines in the window: the count of advances, not an infinity.
    return down == 0.0 ? up : up / down;
}

std::tuple<double, double> Incr_fn_vortex_indicator_570eaa::eval(const rt::BarRef& bar, rt::IntParam length) {
    sc.advance_bar(bar);
    upward.carry_forward();
    downward.carry_forward();
    true_range.carry_forward();
    const rt::OptInt n = length.resolve(14);
    upward.set(std::fabs(sc.high.get(0) - sc.low.get(1)));
    const double plus = upward_sum.window_sum(upward, n);
    downward.set(std::fabs(sc.low.get(0) - sc.high.get(1)));
    const double minus = downward_sum.window_sum(downward, n);
    // An ATR record of length 1 yields a single bar's true range, and both ratios divide by the
    // window sum of these values.
    true_range.set(atr_record.step(1, sc));
    const double range = true_range_sum.window_sum(true_range, n);
    return {plus / range, minus / range};
}

}  // namespace vuzad::ind
