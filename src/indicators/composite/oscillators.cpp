#include "indicators/composite/oscillators.hpp"

#include <cmath>
#include <limits>

namespace vuzad::ind {

namespace {

// A float length back to a script int: truncation toward zero, saturating at
// the bounds of the type (a length near ±2^63 comes back as a bound).
std::int64_t saturating_int(double v) noexcept {
    constexpr double two_pow_63 = 9223372036854775808.0;
    if (v >= two_pow_63) return std::numeric_limits<std::int64_t>::max();
    if (v < -two_pow_63) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

// How far the detrended oscillator displaces its average: trunc(n × 0.5 + 1)
// in floating point, with every negative value taken as 0.
std::int64_t displacement(std::int64_t n) noexcept {
    const double b = static_cast<double>(n) * 0.5 + 1.0;
    return b < 1.0 ? 0 : static_cast<std::int64_t>(b);
}

// Both averages of a two-average oscillator, the first record with the first
// length, in that order.
struct EmaPair {
    double first;
    double second;
};

EmaPair ema_pair(EmaState& first, rt::OptInt first_length, EmaState& second, rt::OptInt second_length,
                 const rt::FloatSeries& x) {
    const double a = first.ema(x, first_length);
    const double b = second.ema(x, second_length);
    return {a, b};
}

}  // namespace

double Incr_fn_macd_4ec95a::eval(const rt::BarRef& bar, double src_value, rt::IntParam short_length,
                                 rt::IntParam long_length) {
    src.push(src_value);
    sc.advance_bar(bar);
    const auto [a, b] = ema_pair(short_average, short_length.resolve(12), long_average, long_length.resolve(26), src);
    return a - b;
}

double Incr_fn_price_oscillator_ee457b::eval(const rt::BarRef& bar, double src_value, rt::IntParam short_length,
                                             rt::IntParam long_length) {
    src.push(src_value);
    sc.advance_bar(bar);
    const auto [a, b] = ema_pair(short_average, short_length.resolve(12), long_average, long_length.resolve(26), src);
    return 100.0 * ((a - b) / b);
}

double Incr_fn_absolute_price_oscillator_63159c::eval(const rt::BarRef& bar, double src_value,
                                                      rt::IntParam fast_length, rt::IntParam slow_length) {
    src.push(src_value);
    sc.advance_bar(bar);
    // The lengths are ordered as floats and come back truncated, so lengths
    // beyond ±2^53 may change in the round trip.
    const double f = rt::to_float(fast_length.resolve(12));
    const double w = rt::to_float(slow_length.resolve(26));
    const double smaller = f <= w ? f : w;
    const double larger = w <= f ? f : w;
    const auto [a, b] = ema_pair(shorter_average, saturating_int(smaller), longer_average, saturating_int(larger), src);
    return a - b;
}

double Incr_fn_awesome_oscillator_d8677b::eval(const rt::BarRef& bar, double src_value, rt::IntParam slow_length,
                                               rt::IntParam fast_length) {
    src.push(src_value);
    sc.advance_bar(bar);
    difference.carry_forward();
    const double a = fast_average.sma(src, fast_length.resolve(34));
    const double b = slow_average.sma(src, slow_length.resolve(5));
    difference.set(a - b);
    return difference.get(0) - difference.get(1);
}

double Incr_fn_detrended_price_oscillator_9df5db::eval(const rt::BarRef& bar, rt::IntParam length,
                                                       rt::BoolParam centered) {
    sc.advance_bar(bar);
    average.carry_forward();
    const rt::OptInt n = length.resolve(21);
    const double m = close_average.sma(sc.close, n);
    average.set(m);
    // Only an na length leaves no displacement to read; none arrives from
    // Python, and the averages are NaN with it anyway.
    if (!n) return rt::na_float;
    const std::int64_t b = displacement(*n);
    if (centered.resolve(false) == rt::Bool3::True) return sc.close.get(b) - m;
    return sc.close.get(0) - average.get(b);
}

double Incr_fn_bull_bear_power_fff87b::eval(const rt::BarRef& bar, rt::IntParam length) {
    sc.advance_bar(bar);
    bull_power.carry_forward();
    bear_power.carry_forward();
    const double e = close_average.ema(sc.close, length.resolve(13));
    bull_power.set(sc.high.get(0) - e);
    bear_power.set(sc.low.get(0) - e);
    return bull_power.get(0) - bear_power.get(0);
}

double Incr_fn_momentum_4672da::eval(const rt::BarRef& bar, double src_value, rt::IntParam length) {
    src.push(src_value);
    sc.advance_bar(bar);
    const rt::OptInt n = length.resolve(10);
    return src.get(0) - (n ? src.get(*n) : rt::na_float);
}

}  // namespace vuzad::ind
