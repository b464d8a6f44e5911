#pragma once
// Bands, channels and stops: Bollinger bands with their width and %B, the
// Donchian channel, the Chande Kroll stop, the supertrend, the choppiness
// index and the relative volatility index.
//
// Each class embeds the call-site records of the building blocks it uses and
// calls their shared operations; every call site keeps its own record.
#include <array>
#include <cmath>
#include <cstdint>
#include <tuple>

#include "indicators/basic/averages.hpp"
#include "indicators/basic/statistics.hpp"
#include "indicators/basic/window_sums.hpp"
#include "indicators/basic/windows.hpp"
#include "market/ctx.hpp"
#include "runtime/ctx.hpp"
#include "runtime/params.hpp"
#include "runtime/series.hpp"

namespace vuzad::ind {

// The middle line and the half-width of the Bollinger bands of one
// evaluation: the bands are half_width + basis and basis - half_width.
struct BollingerFrame {
    double basis;
    double half_width;

    double upper() const noexcept { return half_width + basis; }
    double lower() const noexcept { return basis - half_width; }
};

// The state and the common computation of the three Bollinger classes:
// basis = sma(src, n), half-width = mult × stdev(src, n) (biased). The
// deviation's mean counts the same inputs as the
// basis, so its warm-up value 15 never meets a valid basis. Each class gives
// its result of a frame and the current src (`Bands::result`).
template <class Bands>
struct BollingerState : rt::Script<> {
    using Script::Script;

    // What the three classes share of their declarations: the band
    // multiplier's meaning, and what a NaN input does (the deviation's rule).
    static constexpr const char* mult_meaning = "standard deviations between the basis and a band";
    static constexpr const char* deviation_missing =
        "NaN while the NaN is among the last `length` inputs (the deviation's rule): on the NaN bar and the "
        "`length` - 1 after it; then as without the gap";

    // The evaluation of each class: the frame of the bar, and the class's
    // result of it.
    auto eval(const rt::BarRef& bar, double src_value, rt::OptInt n, double m) {
        src.push(src_value);
        sc.advance_bar(bar);
        const double b = basis.sma(src, n);
        const double s = Incr_fn_stdev_f596bf::step(deviation_mean, src, n, rt::Bool3::True);
        return Bands::result(BollingerFrame{b, m * s}, src_value);
    }

    // The block: the basis and the deviation's mean of all its bars first,
    // then the deviations; warm-ups and lengths ≤ 0 go bar by bar.
    template <class R>
    bool eval_block(const rt::BarBlock& bars, R* out, const double* src_values, rt::OptInt n, double m) {
        if (!sums::holds_coming_windows(src.size(), n)) return false;
        std::array<double, rt::block_bars> b{};
        std::array<double, rt::block_bars> means{};
        std::array<double, rt::block_bars> s{};
        rt::push_block(sc, src, bars, src_values, [&](std::size_t i) {
            b[i] = basis.sma(src, n);
            means[i] = deviation_mean.sma(src, n);
        });
        Incr_fn_stdev_f596bf::step_block(src, *n, rt::Bool3::True, means.data(), bars.size, s.data());
        for (std::size_t i = 0; i < bars.size; ++i)
            out[i] = Bands::result(BollingerFrame{b[i], m * s[i]}, src_values[i]);
        return true;
    }

    SmaState basis;
    SmaState deviation_mean;
    rt::FloatSeries src;
};

// bollinger_bands: (upper, lower) = (d + basis, basis - d); NaN for both
// while the basis (warm-up: n valid inputs) or d is NaN.
struct Incr_fn_bollinger_bands_32acba : BollingerState<Incr_fn_bollinger_bands_32acba> {
    static constexpr const char* name = "Incr_fn_bollinger_bands_32acba";
    static constexpr std::array params{
        rt::series_input("_6748_src", rt::source_meaning),
        rt::int_option("_6749_length", 20, rt::length_meaning),
        rt::float_option("_6750_mult", 2.0, mult_meaning),
    };
    static constexpr std::array results{"upper", "lower"};
    static constexpr rt::About about{
        .computes =
            "`sma(src, length) +/- mult * stdev(src, length)`; the basis itself is not returned (it is the "
            "SMA class's value).",
        .warmup = "first values on bar `length`",
        .na = "both NaN while the basis or the deviation is NaN",
        .missing = deviation_missing,
    };
    using BollingerState::BollingerState;

    static std::tuple<double, double> result(const BollingerFrame& f, double /*src*/) {
        if (std::isnan(f.basis) || std::isnan(f.half_width)) return {rt::na_float, rt::na_float};
        return {f.upper(), f.lower()};
    }
};

// bollinger_bands_width: 100 × ((upper - lower) / basis); NaN during the
// warm-up; no zero test on the basis.
struct Incr_fn_bollinger_bands_width_8baf21 : BollingerState<Incr_fn_bollinger_bands_width_8baf21> {
    static constexpr const char* name = "Incr_fn_bollinger_bands_width_8baf21";
    static constexpr std::array params{
        rt::series_input("_6739_src", rt::source_meaning),
        rt::int_option("_6740_length", 20, rt::length_meaning),
        rt::float_option("_6741_mult", 2.0, mult_meaning),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes = "`100 * (upper - lower) / basis`, in percent of the basis `sma(src, length)`.",
        .warmup = "first value on bar `length`",
        .na = "no zero test on the basis",
        .missing = deviation_missing,
    };
    using BollingerState::BollingerState;

    static double result(const BollingerFrame& f, double /*src*/) {
        return 100.0 * ((f.upper() - f.lower()) / f.basis);
    }
};

// bollinger_bands_pct_b: (src - lower) / (upper - lower); NaN during the
// warm-up; coinciding bands give an infinity or NaN.
struct Incr_fn_bollinger_bands_pct_b_6fc98c : BollingerState<Incr_fn_bollinger_bands_pct_b_6fc98c> {
    static constexpr const char* name = "Incr_fn_bollinger_bands_pct_b_6fc98c";
    static constexpr std::array params{
        rt::series_input("_6730_src", rt::source_meaning),
        rt::int_option("_6731_length", 20, rt::length_meaning),
        rt::float_option("_6732_mult", 2.0, mult_meaning),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes = "`(src - lower) / (upper - lower)` of the Bollinger bands.",
        .warmup = "first value on bar `length`",
        .na = "coinciding bands give an infinity or NaN",
        .missing = deviation_missing,
    };
    using BollingerState::BollingerState;

    static double result(const BollingerFrame& f, double src) {
        const double lower = f.lower();
        return (src - lower) / (f.upper() - lower);
    }
};

// donchian_channel: (highest high, lowest low, their midpoint) over n;
// NaN for the first n - 1 evaluations and when the current high
// (low) is NaN. src is kept but never read.
struct Incr_fn_donchian_channel_9d2e10 : rt::Script<rt::BarReads{.high = rt::all, .low = rt::all}> {
    static constexpr const char* name = "Incr_fn_donchian_channel_9d2e10";
    static constexpr std::array params{
        rt::series_input("_6793_src", "accepted and never read"),
        rt::int_option("_6794_length", 20, rt::length_meaning),
    };
    static constexpr std::array results{"upper", "lower", "middle"};
    static constexpr rt::About about{
        .computes = "The highest high, the lowest low and their midpoint over the last `length` bars.",
        .warmup = "first values on bar `length`",
        .na = "NaN when the current high (low) is NaN",
        .missing = "NaN on a bar with a NaN high (low); for the next `length` - 1 bars the window skips it",
    };
    using Script::Script;

    // The channel is of the bars' highs and lows: src is taken and never
    // read, so no history of it is kept.
    std::tuple<double, double, double> eval(const rt::BarRef& bar, double /*src*/, rt::OptInt n) {
        sc.advance_bar(bar);
        const double lo = lowest_value(lowest_low, sc.low, n);
        const double hi = highest_value(highest_high, sc.high, n);
        return {hi, lo, 0.5 * (lo + hi)};
    }

    ExtremumState lowest_low;
    ExtremumState highest_high;
};

// chande_kroll_stop: first stops highest(high, p) - c × atr(p) and
// lowest(low, p) + c × atr(p), then (highest of the first high stop over q,
// lowest of the first low stop over q); first
// value once both windows are warm (evaluation max(p, q) with valid bars).
struct Incr_fn_chande_kroll_stop_5bcc8e : rt::Script<rt::BarReads{.high = rt::all, .low = rt::all, .close = 2}> {
    static constexpr const char* name = "Incr_fn_chande_kroll_stop_5bcc8e";
    static constexpr std::array params{
        rt::int_option("_6761_atr_length", 10, "the ATR length and the window of the first stops"),
        rt::float_option("_6762_atr_coeff", 1.0, "the ATR multiplier"),
        rt::int_option("_6763_stop_length", 9, "the window of the final stops"),
    };
    static constexpr std::array results{"high_stop", "low_stop"};
    static constexpr rt::About about{
        .computes =
            "First stops `highest(high, atr_length) - atr_coeff * atr` and `lowest(low, atr_length) + "
            "atr_coeff * atr`, then the highest first high stop and the lowest first low stop over "
            "`stop_length` bars.",
        .warmup = "first values on bar max(`atr_length`, `stop_length`)",
        .na = "NaN while the ATR or a window is not yet warm",
        .missing =
            "NaN on a bar with NaN prices; the ATR restarts from its seed on the next bar (the RMA's rule), so "
            "the stops after a gap are off by an amount that shrinks as the ATR's does",
    };
    using Script::Script;

    std::tuple<double, double> eval(const rt::BarRef& bar, rt::OptInt p, double c, rt::OptInt q) {
        sc.advance_bar(bar);
        first_high_stop.carry_forward();
        first_low_stop.carry_forward();
        const double hh = highest_value(highest_high, sc.high, p);
        const double range = stop_atr.step(p, sc);
        const double high_stop = hh - c * range;
        const double ll = lowest_value(lowest_low, sc.low, p);
        // The low stop's average true range has the same bars and length as
        // the high stop's on every evaluation, so the same value.
        const double low_stop = ll + c * range;
        first_high_stop.set(high_stop);
        first_low_stop.set(low_stop);
        return {highest_value(highest_high_stop, first_high_stop, q), lowest_value(lowest_low_stop, first_low_stop, q)};
    }

    ExtremumState highest_high;
    AtrRecord stop_atr;
    ExtremumState lowest_low;
    ExtremumState highest_high_stop;
    ExtremumState lowest_low_stop;
    rt::FloatSeries first_high_stop;
    rt::FloatSeries first_low_stop;
};

// supertrend: bands src ± factor × atr(k) that only ratchet toward the price
// (against the previous final bands, nz'd), the lower band with direction -1
// and the upper band with 1; k has no default (omitted, the atr is NaN
// throughout) and factor omitted is NaN. Warm-up: the first bar gives
// (0.0, 1), since the nz'd bands of no previous bar are 0; the value is NaN
// from bar 2 until the atr has one (bar k), and the direction is 1 while the
// previous atr is NaN (bars 1 to k).
struct Incr_fn_supertrend_d581dc : rt::Script<rt::BarReads{.high = 2, .low = 2, .close = 2}> {
    static constexpr const char* name = "Incr_fn_supertrend_d581dc";
    static constexpr std::array params{
        rt::series_input("_6719_src", "the band centre, usually hl2"),
        rt::float_value("_6720_factor", "the ATR multiplier (no default)"),
        rt::int_option("_6721_atr_period", rt::no_default,
                       "the ATR length (no default: without it the ATR is NaN throughout)"),
    };
    static constexpr std::array results{"value", "direction"};
    static constexpr rt::About about{
        .computes =
            "Bands `src -/+ factor * atr(atr_period)` that only ratchet toward the price; the value is the "
            "lower band in an uptrend (direction -1) and the upper band in a downtrend (direction 1).",
        .warmup =
            "the first bar gives (0.0, 1); the value is then NaN up to bar `atr_period` - 1 and a band from bar "
            "`atr_period` on, while the direction stays 1 up to bar `atr_period` (the previous ATR is NaN)",
        .na = "give both `factor` and `atr_period`: without them the bands are NaN or 0.0; the direction is never None",
        .missing =
            "no NaN comes out: the ATR inside is NaN on a bar with NaN prices and restarts from its seed on "
            "the next bar (the RMA's rule), so the bands, and at times the direction, differ from the bar "
            "after the gap on by an amount that shrinks as the ATR's does",
    };
    using Script::Script;

    std::tuple<double, std::int64_t> eval(const rt::BarRef& bar, double src_value, double f, rt::OptInt k) {
        src.push(src_value);
        sc.advance_bar(bar);
        upper_band.carry_forward();
        lower_band.carry_forward();
        supertrend.carry_forward();
        atr.carry_forward();
        const double x = rt::get<0>(src);
        const double close = rt::get<0>(sc.close);
        const double prev_close = rt::get<1>(sc.close);

        const double a = atr_record.step(k, sc);
        atr.set(a);
        double u = x + f * a;
        double l = x - f * a;
        upper_band.set(u);
        lower_band.set(l);
        const double pl = rt::nz(rt::get<1>(lower_band));
        const double pu = rt::nz(rt::get<1>(upper_band));
        // A band moves only toward the price, unless the previous close broke
        // through the previous band.
        if (!(pl < l || prev_close < pl)) l = pl;
        lower_band.set(l);
        if (!(u < pu || pu < prev_close)) u = pu;
        upper_band.set(u);

        const double ps = rt::get<1>(supertrend);
        std::int64_t d;
        if (std::isnan(rt::get<1>(atr))) {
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

    AtrRecord atr_record;
    // Read one evaluation back at most.
    rt::Recent<double, 2> upper_band;
    rt::Recent<double, 2> lower_band;
    rt::Recent<double, 2> supertrend;
    rt::Recent<double, 2> atr;
    rt::Recent<double, 1> src;
};

// choppiness_index: (100 × log10(sum(tr, n) / (highest high - lowest low))) /
// log10(n), tr the average true range of length 1; NaN for the
// first n - 1 evaluations; no test for a zero range or n = 1.
struct Incr_fn_choppiness_index_d4614b : rt::Script<rt::BarReads{.high = rt::all, .low = rt::all, .close = 2}> {
    static constexpr const char* name = "Incr_fn_choppiness_index_d4614b";
    static constexpr std::array params{
        rt::int_option("_6772_length", 14, rt::length_meaning),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes = "`100 * log10(sum(true range, length) / (highest high - lowest low)) / log10(length)`.",
        .warmup = "first value on bar `length`",
        .na = "no test for a zero range or length 1 (an infinity or NaN)",
        .missing =
            "NaN on the NaN bar, and off for the next `length` bars, while the true-range sum counts the gap "
            "as 0 and the window's extremes skip it",
    };
    using Script::Script;

    double eval(const rt::BarRef& bar, rt::OptInt n) {
        sc.advance_bar(bar);
        true_range.carry_forward();
        true_range.set(atr_record.step(1, sc));
        const double sum = true_range_sum.window_sum(true_range, n);
        const double hh = highest_value(highest_high, sc.high, n);
        const double ll = lowest_value(lowest_low, sc.low, n);
        return (100.0 * std::log10(sum / (hh - ll))) / std::log10(rt::to_float(n));
    }

    SmaState true_range_sum;
    AtrRecord atr_record;
    ExtremumState highest_high;
    ExtremumState lowest_low;
    rt::FloatSeries true_range;
};

// relative_volatility_index: 100 × (up / (up + down)), up and down the emas
// over n of stdev(src, n) (biased) on rising (or unknown) and on other
// evaluations. The deviation is NaN for its first n − 1
// evaluations, and so is the part each of them hands over; the other part is
// 0. Each ema is seeded once its series has held n numbers, so the first
// value comes on evaluation 2n − 1 − min(r, f), r and f counting the rising
// and the other evaluations among the 2nd to the (n − 1)th: between the
// 1.5n-th or so and the (2n − 1)th.
struct Incr_fn_relative_volatility_index_b22a18 : rt::Script<> {
    static constexpr const char* name = "Incr_fn_relative_volatility_index_b22a18";
    static constexpr std::array params{
        rt::series_input("_6813_src", rt::source_meaning),
        rt::int_option("_6814_length", 14, "the length of the deviation and of both averages"),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes =
            "`100 * up / (up + down)`, up and down the EMAs over `length` of `stdev(src, length)` on rising "
            "and on other bars.",
        .warmup =
            "first value on bar 2 `length` - 1 - min(r, f), r and f counting the rising and the other bars "
            "among bars 2 to `length` - 1: from bar 1.5 `length` (rounded up) to 2 `length` - 1",
        .na =
            "the deviation is NaN for `length` - 1 bars, and each average waits until its series has held `length` "
            "numbers",
        .missing =
            "the deviation is NaN while the NaN is among its last `length` inputs, and the two EMAs it feeds "
            "restart from their seeds again and again meanwhile (the EMA's rule), so the values are NaN on "
            "some of those bars and off long after",
    };
    using Script::Script;

    double eval(const rt::BarRef& bar, double src_value, rt::OptInt n) {
        src.push(src_value);
        sc.advance_bar(bar);
        const double s = Incr_fn_stdev_f596bf::step(deviation_mean, src, n, rt::Bool3::True);
        return smooth(s, rt::get<0>(src), rt::get<1>(src), n);
    }

    // The block: the deviation's mean of all its bars first, then the
    // deviations, then the averages bar by bar; warm-ups and lengths ≤ 0 go
    // bar by bar.
    bool eval_block(const rt::BarBlock& bars, double* out, const double* src_values, rt::OptInt n) {
        if (!sums::holds_coming_windows(src.size(), n)) return false;
        const double before = rt::get<0>(src);
        std::array<double, rt::block_bars> means{};
        std::array<double, rt::block_bars> s{};
        rt::push_block(sc, src, bars, src_values, [&](std::size_t i) { means[i] = deviation_mean.sma(src, n); });
        Incr_fn_stdev_f596bf::step_block(src, *n, rt::Bool3::True, means.data(), bars.size, s.data());
        for (std::size_t i = 0; i < bars.size; ++i) {
            out[i] = smooth(s[i], src_values[i], i == 0 ? before : src_values[i - 1], n);
        }
        return true;
    }

    SmaState deviation_mean;
    EmaState up_smoothing;
    EmaState down_smoothing;
    rt::FloatSeries up;
    rt::FloatSeries down;
    rt::FloatSeries src;

private:
    // The rest of an evaluation once its deviation s is known, x and x1
    // being src and src[1]: the parts on rising and other bars and their
    // averages.
    double smooth(double s, double x, double x1, rt::OptInt n) {
        up.carry_forward();
        down.carry_forward();
        const double change = x - x1;
        up.set(std::isnan(change) || change > 0 ? s : 0.0);
        const double up_avg = up_smoothing.ema(up, n);
        down.set(x1 < x ? 0.0 : s);
        const double down_avg = down_smoothing.ema(down, n);
        return 100.0 * (up_avg / (up_avg + down_avg));
    }
};

}  // namespace vuzad::ind
