/*
 * Out-of-line evaluations of the band, channel and stop indicators that take raw parameters. Each
 * pushes its source value (when it has one) before advancing the script context to the bar,
 * resolves a missing length or multiplier to its default, and then feeds its own call-site records
 * (SMA, biased deviation, window extremes, ATR, EMA) in a fixed order. The three Bollinger
 * evaluations share frame(), which yields the basis and half-width that each turns into its own
 * result. Series written per bar are carried forward first and set afterwards, so a read one bar
 * back sees the previous evaluation's final value.
 */
#include "indicators/composite/bands.hpp"

#include <cmath>

namespace vuzad::ind {

namespace {

// The bands' standard deviation: always the biased one.
double biased_stdev(SmaState& mean, const rt::FloatSeries& x, rt::OptInt n) {
    return Incr_fn_stdev_f596bf::step(mean, x, n, rt::Bool3::True);
}

}  // namespace

BollingerFrame BollingerState::frame(const rt::BarRef& bar, double src_value, rt::IntParam length,
                                     rt::FloatParam mult) {
    src.push(src_value);
    sc.advance_bar(bar);
    const rt::OptInt n = length.resolve(20);
    const double m = mult.resolve(2.0);
    const double b = basis.sma(src, n);
    // The deviation's mean uses deviation_mean rather than basis, since every call site keeps its
    // own record.
    const double s = biased_stdev(deviation_mean, src, n);
    // Example: with mult 2, a basis of 100 and a deviation of 3 give a half-width of 6, so the
    // bands are 106 and 94.
    return BollingerFrame{b, m * s};
}

std::tuple<double, double> Incr_fn_bollinger_bands_32acba::eval(const rt::BarRef& bar, double src_value,
                                                                rt::IntParam length, rt::FloatParam mult) {
    const BollingerFrame f = frame(bar, src_value, length, mult);
    if (std::isnan(f.basis) || std::isnan(f.half_width)) return {rt::na_float, rt::na_float};
    return {f.upper(), f.lower()};
}

double Incr_fn_bollinger_bands_width_8baf21::eval(const rt::BarRef& bar, double src_value, rt::IntParam length,
                                                  rt::FloatParam mult) {
    const BollingerFrame f = frame(bar, src_value, length, mult);
    // There is no zero test: a zero basis gives an infinity or NaN, and a NaN from the warm-up
    // passes straight through.
    return 100.0 * ((f.upper() - f.lower()) / f.basis);
}

double Incr_fn_bollinger_bands_pct_b_6fc98c::eval(const rt::BarRef& bar, double src_value, rt::IntParam length,
                                                  rt::FloatParam mult) {
    const BollingerFrame f = frame(bar, src_value, length, mult);
    const double lower = f.lower();
    // src.get(0) is the value pushed by frame(); coinciding bands divide by zero.
    return (src.get(0) - lower) / (f.upper() - lower);
}

std::tuple<double, double, double> Incr_fn_donchian_channel_9d2e10::eval(const rt::BarRef& bar, double src_value,
                                                                         rt::IntParam length) {
    src.push(src_value);
    sc.advance_bar(bar);
    const rt::OptInt n = length.resolve(20);
    // The channel is taken over the context's lows and highs, not src, with one ExtremumState per
    // window.
    const double lo = lowest_value(lowest_low, sc.low, n);
    const double hi = highest_value(highest_high, sc.high, n);
    // Example: a highest high of 110 and a lowest low of 90 give a middle of 100.
    return {hi, lo, 0.5 * (lo + hi)};
}

std::tuple<double, double> Incr_fn_chande_kroll_stop_5bcc8e::eval(const rt::BarRef& bar, rt::IntParam atr_length,
                                                                  rt::FloatParam atr_coeff,
                                                                  rt::IntParam stop_length) {
    sc.advance_bar(bar);
    // Each first-stop series gains this bar's slot here and is set below, before the stop_length
    // windows scan it.
    first_high_stop.carry_forward();
    first_low_stop.carry_forward();
    const rt::OptInt p = atr_length.resolve(10);
    const double c = atr_coeff.resolve(1.0);
    const rt::OptInt q = stop_length.resolve(9);
    const double hh = highest_value(highest_high, sc.high, p);
    const double a1 = high_stop_atr.step(p, sc);
    const double high_stop = hh - c * a1;
    const double ll = lowest_value(lowest_low, sc.low, p);
    const double a2 = low_stop_atr.step(p, sc);
    const double low_stop = ll + c * a2;
    first_high_stop.set(high_stop);
    first_low_stop.set(low_stop);
    // Both final windows read series whose newest element was just set, as the extremum windows
    // require.
    return {highest_value(highest_high_stop, first_high_stop, q), lowest_value(lowest_low_stop, first_low_stop, q)};
}

std::tuple<double, rt::OptInt> Incr_fn_supertrend_d581dc::eval(const rt::BarRef& bar, double src_value,
                                                               rt::FloatValue factor, rt::IntParam atr_period) {
    src.push(src_value);
    sc.advance_bar(bar);
    upper_band.carry_forward();
    lower_band.carry_forward();
    supertrend.carry_forward();
    atr.carry_forward();
    // The script declares no default period: a missing one is na.
    const rt::OptInt k = atr_period.state == rt::ParamState::Value ? rt::OptInt{atr_period.value} : std::nullopt;
    const double f = factor.value;
    const double x = src.get(0);
    const double close = sc.close.get(0);
    const double prev_close = sc.close.get(1);

    const double a = atr_record.step(k, sc);
    atr.set(a);
    double u = x + f * a;
    double l = x - f * a;
    upper_band.set(u);
    lower_band.set(l);
    // nz turns a NaN previous band (the first bar, or the ATR warm-up) into 0.
    const double pl = rt::nz(lower_band.get(1));
    const double pu = rt::nz(upper_band.get(1));
    // A band moves only toward the price, unless the previous close broke
    // through the previous band.
    if (!(pl < l || prev_close < pl)) l = pl;
    lower_band.set(l);
    // Example: u 108, previous upper band 105, previous close 104; neither 108 < 105 nor 105 < 104
    // holds, so u stays 105.
    if (!(u < pu || pu < prev_close)) u = pu;
    upper_band.set(u);

    const double ps = supertrend.get(1);
    std::int64_t d;
    // While the previous ATR is NaN, the direction is held at 1, so the value is the upper band.
    if (std::isnan(atr.get(1))) {
        d = 1;
    } else if (ps == pu) {
        d = close > u ? -1 : 1;
    } else {
        d = close < l ? 1 : -1;
    }
    const double value = d == -1 ? l : u;
    supertrend.set(value);
    return {value, d};
}

double Incr_fn_choppiness_index_d4614b::eval(const rt::BarRef& bar, rt::IntParam length) {
    sc.advance_bar(bar);
    true_range.carry_forward();
    const rt::OptInt n = length.resolve(14);
    // A length of 1 makes the ATR record yield this bar's true range.
    true_range.set(atr_record.step(1, sc));
    const double sum = true_range_sum.window_sum(true_range, n);
    const double hh = highest_value(highest_high, sc.high, n);
    const double ll = lowest_value(lowest_low, sc.low, n);
    // Example: with n = 14, a true-range sum of 28 over a range of 10 gives 100 × log10(2.8) /
    // log10(14) ≈ 39.0.
    return (100.0 * std::log10(sum / (hh - ll))) / std::log10(rt::to_float(n));
}

double Incr_fn_relative_volatility_index_b22a18::eval(const rt::BarRef& bar, double src_value,
                                                      rt::IntParam length) {
    src.push(src_value);
    sc.advance_bar(bar);
    up.carry_forward();
    down.carry_forward();
    const rt::OptInt n = length.resolve(14);
    const double x = src.get(0);
    const double x1 = src.get(1);
    const double s = biased_stdev(deviation_mean, src, n);
    const double change = x - x1;
    // A NaN change (the first bar, or a gap) counts as rising, so up takes s.
    up.set(std::isnan(change) || change > 0 ? s : 0.0);
    const double up_avg = up_smoothing.ema(up, n);
    // x1 < x is false for NaN as well, so on those bars down also takes s; a fall or no change
    // sends s to down only.
    down.set(x1 < x ? 0.0 : s);
    const double down_avg = down_smoothing.ema(down, n);
    // Example: an up average of 3 and a down average of 1 give 75.
    return 100.0 * (up_avg / (up_avg + down_avg));
}

}  // namespace vuzad::ind
