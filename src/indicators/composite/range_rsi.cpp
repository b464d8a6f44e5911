/*
 * Evaluates range and RSI oscillators one bar at a time. Evals that take a source push it first,
 * then advance the bar context, then carry forward their own recorded series before setting this
 * bar's values, so a read one back sees the previous evaluation. Each length parameter is resolved
 * against its default, and each call site of a scan, RSI or average keeps its own state record.
 * Zero ranges are not tested, so they give ±infinity or NaN.
 */
#include "indicators/composite/range_rsi.hpp"

#include <cmath>

#include "indicators/basic/series.hpp"
#include "indicators/basic/weighted.hpp"

namespace vuzad::ind {

namespace {

// Script integer arithmetic for lengths near the 64-bit limit: wraps around
// instead of overflowing.
std::int64_t wrapping_add(std::int64_t a, std::int64_t b) noexcept {
    // Unsigned addition is defined modulo 2^64, so INT64_MAX + 1 comes back as INT64_MIN instead
    // of being undefined signed overflow.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

std::int64_t wrapping_mul(std::int64_t a, std::int64_t b) noexcept {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}

// The share, in percent, of the previous n values of x that are lower than or
// equal to the current one. There is no rank of an empty window (n < 1), of
// an na current value, or before the n-th bar of the data; previous values
// that are na or past the object's history count as not lower.
double percent_rank(const rt::FloatSeries& x, rt::OptInt n, rt::OptInt bar_index) {
    // With n = 100, bar index 99 gives na and bar index 100 is the first that can be ranked.
    if (!n || *n < 1 || !bar_index || *bar_index < *n) return rt::na_float;
    const double current = x.get(0);
    if (std::isnan(current)) return rt::na_float;
    const auto held = static_cast<std::int64_t>(x.size());
    // The loop stops at the history actually held, but the divisor stays n, so a short history can
    // only lower the rank.
    const std::int64_t last = *n < held - 1 ? *n : held - 1;
    std::int64_t count = 0;
    for (std::int64_t k = 1; k <= last; ++k) {
        if (x.get(k) <= current) ++count;
    }
    // Example: 30 of 100 previous values at or below the current one give 30.0.
    return (100.0 * static_cast<double>(count)) / static_cast<double>(*n);
}

// The streak rule of the Connors RSI: the count of consecutive rises (up) or
// falls (down), 0 when src did not change. Each read of the previous streak
// goes to its own copy of the history.
double next_streak(const rt::FloatSeries& src, const std::array<rt::FloatSeries, 4>& previous) {
    const double x = src.get(0);
    const double x1 = src.get(1);
    // A NaN on either side fails both == and <, so it falls through to the fall branch.
    if (x == x1) return 0.0;
    // Previous streak 3 and a rise give 4; previous −2 and a rise restart at 1. All four copies
    // hold the same streak, as the eval sets each of them.
    if (x1 < x) return previous[0].get(1) > 0.0 ? previous[1].get(1) + 1.0 : 1.0;
    return previous[2].get(1) < 0.0 ? previous[3].get(1) - 1.0 : -1.0;
}

}  // namespace

double Incr_fn_williams_pct_r_73e9b8::eval(const rt::BarRef& bar, double src_value, rt::IntParam length) {
    src.push(src_value);
    sc.advance_bar(bar);
    const rt::OptInt n = length.resolve(14);
    const double hh = highest_value(highest_high, sc.high, n);
    const double ll = lowest_value(lowest_low, sc.low, n);
    // Example: hh 110, ll 90, src 95 gives 100 × (−15) / 20 = −75.
    return (100.0 * (src.get(0) - hh)) / (hh - ll);
}

std::tuple<double, double> Incr_fn_stochastic_rsi_1581f9::eval(const rt::BarRef& bar, double src_value,
                                                                rt::IntParam stoch_length, rt::IntParam rsi_length,
                                                                rt::IntParam k, rt::IntParam d) {
    src.push(src_value);
    sc.advance_bar(bar);
    stoch.carry_forward();
    // Every copy gets this bar's slot before any scan reads it, and each copy receives the same
    // RSI value below.
    for (rt::FloatSeries& copy : rsi) copy.carry_forward();
    k_line.carry_forward();
    const rt::OptInt n_s = stoch_length.resolve(14);
    const double r = rsi_record.step(src, rsi_length.resolve(14));
    for (rt::FloatSeries& copy : rsi) copy.set(r);
    const double lo = lowest_value(lowest_rsi, rsi[0], n_s);
    const double hi = highest_value(highest_rsi, rsi[1], n_s);
    const double range_lo = lowest_value(range_lowest_rsi, rsi[2], n_s);
    // range_lo comes from its own scan record over an identical copy with the same length; a flat
    // window makes the divisor 0.
    stoch.set((100.0 * (r - lo)) / (hi - range_lo));
    const double k_value = k_average.sma(stoch, k.resolve(3));
    k_line.set(k_value);
    return {k_value, d_average.sma(k_line, d.resolve(3))};
}

// Each call site pushes bp and tr into its own histories, so the three records hold identical
// copies that advance together.
double Incr_fn_ultimate_oscillator_78eef6::average(Average& record, double bp, double tr, rt::OptInt n) {
    record.bp.push(bp);
    record.tr.push(tr);
    const double bp_sum = record.bp_sum.window_sum(record.bp, n);
    const double tr_sum = record.tr_sum.window_sum(record.tr, n);
    return bp_sum / tr_sum;
}

double Incr_fn_ultimate_oscillator_78eef6::eval(const rt::BarRef& bar, rt::IntParam fast_length,
                                                rt::IntParam medium_length, rt::IntParam slow_length) {
    sc.advance_bar(bar);
    buying_pressure.carry_forward();
    const double prev_close = sc.close.get(1);
    const double low_side = rt::na_min(sc.low.get(0), prev_close);
    const double high_side = rt::na_max(sc.high.get(0), prev_close);
    const double bp = sc.close.get(0) - low_side;
    buying_pressure.set(bp);
    const double tr = high_side - low_side;
    const double a_f = average(fast, bp, tr, fast_length.resolve(7));
    const double a_m = average(medium, bp, tr, medium_length.resolve(14));
    const double a_l = average(slow, bp, tr, slow_length.resolve(28));
    // Example: a_f 0.6, a_m 0.5, a_l 0.4 give 100 × (2.4 + 1.0 + 0.4) / 7 ≈ 54.29.
    return (100.0 * ((4.0 * a_f + 2.0 * a_m) + a_l)) / 7.0;
}

double Incr_fn_relative_vigor_index_6c9f08::eval(const rt::BarRef& bar, rt::IntParam length) {
    sc.advance_bar(bar);
    close_open_average.carry_forward();
    close_open.carry_forward();
    high_low_average.carry_forward();
    high_low.carry_forward();
    const rt::OptInt n = length.resolve(14);
    // Each difference is set before its swma step, which reads the difference series including
    // this bar.
    close_open.set(sc.close.get(0) - sc.open.get(0));
    close_open_average.set(Incr_fn_swma_21760e::step(close_open));
    const double num = numerator_sum.window_sum(close_open_average, n);
    high_low.set(sc.high.get(0) - sc.low.get(0));
    high_low_average.set(Incr_fn_swma_21760e::step(high_low));
    const double den = denominator_sum.window_sum(high_low_average, n);
    return num / den;
}

double Incr_fn_connors_rsi_91e451::eval(const rt::BarRef& bar, double src_value, rt::IntParam rsi_length,
                                        rt::IntParam up_down_length, rt::IntParam roc_length) {
    src.push(src_value);
    sc.advance_bar(bar);
    streak.carry_forward();
    roc.carry_forward();
    for (rt::FloatSeries& copy : previous_streak) copy.carry_forward();
    const double a = src_rsi.step(src, rsi_length.resolve(3));
    // Reads the copies one back, before this bar's set, so it sees the previous evaluation's
    // streak.
    const double s = next_streak(src, previous_streak);
    streak.set(s);
    for (rt::FloatSeries& copy : previous_streak) copy.set(s);
    const double b = streak_rsi.step(streak, up_down_length.resolve(2));
    roc.set(rate_of_change(src, 1));
    // The rank is taken over the one-bar changes with the bar index, so it is na until roc_length
    // bars have passed.
    const double c = percent_rank(roc, roc_length.resolve(100), sc.bar_index.get(0));
    return ((a + b) + c) / 3.0;
}

std::tuple<double, double> Incr_fn_aroon_7db472::eval(const rt::BarRef& bar, rt::IntParam length) {
    sc.advance_bar(bar);
    const rt::OptInt n = length.resolve(14);
    // n + 1 wraps, so n = INT64_MAX gives a window of INT64_MIN instead of overflowing.
    const rt::OptInt window = n ? rt::OptInt(wrapping_add(*n, 1)) : std::nullopt;
    const rt::OptInt o_up = Incr_fn_highestbars_054f68::step(high_scan, sc.high, window);
    const rt::OptInt o_down = Incr_fn_lowestbars_52a2e9::step(low_scan, sc.low, window);
    const auto line = [&](rt::OptInt offset) {
        if (!offset || !n) return rt::na_float;
        // Example: n 14 and offset −4 give (10 × 100) / 14 ≈ 71.43; offset 0 gives 100.
        return static_cast<double>(wrapping_mul(wrapping_add(*n, *offset), 100)) / static_cast<double>(*n);
    };
    return {line(o_up), line(o_down)};
}

double Incr_fn_balance_of_power_937a36::eval(const rt::BarRef& bar) {
    sc.advance_bar(bar);
    // Example: close 102, open 100, high 105, low 95 gives 2 / 10 = 0.2.
    return (sc.close.get(0) - sc.open.get(0)) / (sc.high.get(0) - sc.low.get(0));
}

}  // namespace vuzad::ind
