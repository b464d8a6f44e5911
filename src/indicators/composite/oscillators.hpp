#pragma once
// Moving-average oscillators: one series compared with an average of itself,
// two averages of it compared with each other, or the series against its own
// past. Every average is a call-site record of its own; lengths that are given
// enter the formulas unchecked.
#include <array>
#include <cstdint>
#include <limits>

#include "indicators/basic/averages.hpp"
#include "market/ctx.hpp"
#include "runtime/ctx.hpp"
#include "runtime/params.hpp"
#include "runtime/series.hpp"

namespace vuzad::ind {

namespace detail {

// Both averages of a two-average oscillator, the first record with the first
// length, in that order.
struct EmaPair {
    double first;
    double second;
};

inline EmaPair ema_pair(EmaState& first, rt::OptInt first_length, EmaState& second, rt::OptInt second_length,
                        const rt::FloatSeries& x) {
    const double a = first.ema(x, first_length);
    const double b = second.ema(x, second_length);
    return {a, b};
}

}  // namespace detail

// What a NaN input does to the differences of two EMAs (macd and the two
// price oscillators).
inline constexpr const char* two_ema_missing =
    "NaN on the NaN bar; both EMAs restart from their seeds on the next bar (the EMA's rule), so the values after a "
    "gap are off by an amount that shrinks as the slow EMA's does";

// macd = ema(src, short) − ema(src, long) (the line only,
// no signal or histogram); first value once both averages are seeded
// (evaluation long); NaN while either average is NaN.
struct Incr_fn_macd_4ec95a : rt::Script<> {
    static constexpr const char* name = "Incr_fn_macd_4ec95a";
    static constexpr std::array params{
        rt::series_input("_6799_src", rt::source_meaning),
        rt::int_option("_6800_short_length", 12, "the fast EMA length"),
        rt::int_option("_6801_long_length", 26, "the slow EMA length"),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes =
            "`ema(src, short_length) - ema(src, long_length)`: the line only; for the signal line run an EMA "
            "class over the collected line.",
        .warmup = "first value on bar `long_length`",
        .na = "NaN while either average is NaN",
        .missing = two_ema_missing,
    };
    using Script::Script;

    double eval(const rt::BarRef& bar, double src_value, rt::OptInt short_length, rt::OptInt long_length) {
        src.push(src_value);
        sc.advance_bar(bar);
        const auto [a, b] = detail::ema_pair(short_average, short_length, long_average, long_length, src);
        return a - b;
    }

    EmaState short_average;
    EmaState long_average;
    rt::FloatSeries src;
};

// price oscillator = 100 × ((ema(src, short) − ema(src, long)) / ema(src, long)),
// warm-up as macd; a long average of 0 gives ±infinity
// (NaN when the difference is 0 too).
struct Incr_fn_price_oscillator_ee457b : rt::Script<> {
    static constexpr const char* name = "Incr_fn_price_oscillator_ee457b";
    static constexpr std::array params{
        rt::series_input("_6804_src", rt::source_meaning),
        rt::int_option("_6805_short_length", 12, "the fast EMA length"),
        rt::int_option("_6806_long_length", 26, "the slow EMA length"),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes = "`100 * (ema(src, short_length) - ema(src, long_length)) / ema(src, long_length)`.",
        .warmup = "first value on bar `long_length`",
        .na = "NaN while either average is NaN; a long average of 0 gives an infinity",
        .missing = two_ema_missing,
    };
    using Script::Script;

    double eval(const rt::BarRef& bar, double src_value, rt::OptInt short_length, rt::OptInt long_length) {
        src.push(src_value);
        sc.advance_bar(bar);
        const auto [a, b] = detail::ema_pair(short_average, short_length, long_average, long_length, src);
        return 100.0 * ((a - b) / b);
    }

    EmaState short_average;
    EmaState long_average;
    rt::FloatSeries src;
};

namespace detail {

// A float length back to a script int: truncation toward zero, saturating at
// the bounds of the type (a length near ±2^63 comes back as a bound).
inline std::int64_t saturating_int(double v) noexcept {
    constexpr double two_pow_63 = 9223372036854775808.0;
    if (v >= two_pow_63) return std::numeric_limits<std::int64_t>::max();
    if (v < -two_pow_63) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

}  // namespace detail

// absolute price oscillator = ema(src, shorter) − ema(src, longer) of the two
// lengths put in order first, so their order does not
// matter; warm-up and na rule as macd.
struct Incr_fn_absolute_price_oscillator_63159c : rt::Script<> {
    static constexpr const char* name = "Incr_fn_absolute_price_oscillator_63159c";
    static constexpr std::array params{
        rt::series_input("_6882_src", rt::source_meaning),
        rt::int_option("_6883_fast_length", 12, "one EMA length"),
        rt::int_option("_6884_slow_length", 26, "the other"),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes = "`ema(src, shorter) - ema(src, longer)` of the two lengths, whichever order they are given in.",
        .warmup = "first value on bar max(lengths)",
        .na = "NaN while either average is NaN",
        .missing = two_ema_missing,
    };
    using Script::Script;

    double eval(const rt::BarRef& bar, double src_value, rt::OptInt fast_length, rt::OptInt slow_length) {
        src.push(src_value);
        sc.advance_bar(bar);
        // The lengths are ordered as floats and come back truncated, so lengths
        // beyond ±2^53 may change in the round trip.
        const double f = rt::to_float(fast_length);
        const double w = rt::to_float(slow_length);
        const double smaller = f <= w ? f : w;
        const double larger = w <= f ? f : w;
        const auto [a, b] = detail::ema_pair(shorter_average, detail::saturating_int(smaller), longer_average,
                                             detail::saturating_int(larger), src);
        return a - b;
    }

    EmaState shorter_average;
    EmaState longer_average;
    rt::FloatSeries src;
};

// awesome oscillator = d − d[1] with d = sma(src, fast) − sma(src, slow),
// the names swapped (slow is the shorter);
// d is first a number on evaluation max(fast, slow), the result one later.
struct Incr_fn_awesome_oscillator_d8677b : rt::Script<> {
    static constexpr const char* name = "Incr_fn_awesome_oscillator_d8677b";
    static constexpr std::array params{
        rt::series_input("_6723_src", "the source value, usually hl2"),
        rt::int_option("_6724_slow_length", 5, "the shorter mean's length (the names are swapped)"),
        rt::int_option("_6725_fast_length", 34, "the longer mean's length"),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes =
            "`d - d[1]` with `d = sma(src, fast_length) - sma(src, slow_length)` (the long mean minus the "
            "short one, so the result falls when the short mean rises faster).",
        .warmup = "first value on bar max(lengths) + 1 (35 with the defaults)",
        .na = "NaN while either mean is NaN",
        .missing =
            "both means count the NaN as 0 for their lengths (the SMA's rule), which shows as a jump on the "
            "NaN bar and again as each mean's window passes it (`slow_length` and `fast_length` bars later)",
    };
    using Script::Script;

    double eval(const rt::BarRef& bar, double src_value, rt::OptInt slow_length, rt::OptInt fast_length) {
        src.push(src_value);
        sc.advance_bar(bar);
        difference.carry_forward();
        const double a = fast_average.sma(src, fast_length);
        const double b = slow_average.sma(src, slow_length);
        difference.set(a - b);
        return rt::get<0>(difference) - rt::get<1>(difference);
    }

    SmaState fast_average;
    SmaState slow_average;
    // Read one evaluation back at most.
    rt::Recent<double, 2> difference;
    rt::FloatSeries src;
};

namespace detail {

// How far the detrended oscillator displaces its average: trunc(n × 0.5 + 1)
// in floating point, with every negative value taken as 0.
inline std::int64_t displacement(std::int64_t n) noexcept {
    const double b = static_cast<double>(n) * 0.5 + 1.0;
    return b < 1.0 ? 0 : static_cast<std::int64_t>(b);
}

}  // namespace detail

// detrended price oscillator, m = sma(close, n), displaced by
// b = trunc(n / 2 + 1) bars (0 for a negative n): centered, close[b] − m;
// otherwise (omitted, and na) close − m[b]. First value on evaluation n
// centered, n + b otherwise.
struct Incr_fn_detrended_price_oscillator_9df5db : rt::Script<rt::BarReads{.close = rt::all}> {
    static constexpr const char* name = "Incr_fn_detrended_price_oscillator_9df5db";
    static constexpr std::array params{
        rt::int_option("_6870_length", 21, rt::length_meaning),
        rt::bool_option("_6871_centered", false, "compare the close b bars back with the current average"),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes =
            "With m = sma(close, length) and b = length / 2 + 1 bars: `close - m[b]`, or `close[b] - m` when "
            "centered.",
        .warmup = "first value on bar `length` + b (32 with the defaults; `length` when centered)",
        .na = "NaN while the average is NaN",
        .missing =
            "NaN on a bar with a NaN close; the average counts the NaN as 0 for `length` bars (the SMA's "
            "rule), which shows b bars later (at once when centered)",
    };
    using Script::Script;

    double eval(const rt::BarRef& bar, rt::OptInt length, rt::Bool3 centered) {
        sc.advance_bar(bar);
        average.carry_forward();
        const rt::OptInt n = length;
        const double m = close_average.sma(sc.close, n);
        average.set(m);
        // Only an na length leaves no displacement to read; none arrives from
        // Python, and the averages are NaN with it anyway.
        if (!n) return rt::na_float;
        const std::int64_t b = detail::displacement(*n);
        if (centered == rt::Bool3::True) return sc.close.get(b) - m;
        return rt::get<0>(sc.close) - average.get(b);
    }

    SmaState close_average;
    rt::FloatSeries average;
};

// bull/bear power = (high − e) + (low − e), the bull power plus the bear
// power, e = ema(close, n); NaN while e is NaN (its warm-up, or
// after a NaN close).
struct Incr_fn_bull_bear_power_fff87b : rt::Script<rt::BarReads{.high = 1, .low = 1, .close = rt::all}> {
    static constexpr const char* name = "Incr_fn_bull_bear_power_fff87b";
    static constexpr std::array params{
        rt::int_option("_6876_length", 13, rt::length_meaning),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes = "`(high - e) + (low - e)` with `e = ema(close, length)`: the bull power plus the bear power.",
        .warmup = "first value on bar `length`",
        .na = "NaN while the EMA is NaN (its warm-up, or after a NaN close)",
        .missing =
            "NaN on the NaN bar; the EMA restarts from its seed on the next bar (the EMA's rule), so the "
            "values after a gap are off by an amount that shrinks by 1 - 2 / (`length` + 1) a bar",
    };
    using Script::Script;

    double eval(const rt::BarRef& bar, rt::OptInt length) {
        sc.advance_bar(bar);
        bull_power.carry_forward();
        bear_power.carry_forward();
        const double e = close_average.ema(sc.close, length);
        bull_power.set(rt::get<0>(sc.high) - e);
        bear_power.set(rt::get<0>(sc.low) - e);
        return rt::get<0>(bull_power) + rt::get<0>(bear_power);
    }

    EmaState close_average;
    // Read on this evaluation only.
    rt::Recent<double, 1> bull_power;
    rt::Recent<double, 1> bear_power;
};

// momentum = src − src[n]; NaN for the first n evaluations, and
// on every evaluation for a negative n.
struct Incr_fn_momentum_4672da : rt::Script<> {
    static constexpr const char* name = "Incr_fn_momentum_4672da";
    static constexpr std::array params{
        rt::series_input("_6905_src", rt::source_meaning),
        rt::int_option("_6906_length", 10, "bars back"),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes = "`src - src[length]`.",
        .warmup = "first value on bar `length` + 1",
        .na = "NaN on every bar for a negative length",
        .missing = "NaN on the NaN bar and again `length` bars later; other values are unaffected",
    };
    using Script::Script;

    double eval(const rt::BarRef& bar, double src_value, rt::OptInt n) {
        src.push(src_value);
        sc.advance_bar(bar);
        return rt::get<0>(src) - (n ? src.get(*n) : rt::na_float);
    }

    rt::FloatSeries src;
};

}  // namespace vuzad::ind
