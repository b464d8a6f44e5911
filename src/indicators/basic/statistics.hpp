#pragma once
// Statistical built-ins: mean absolute deviation, standard deviation, true
// range, average true range, relative strength index and commodity channel
// index.
//
// Building blocks for composite indicators, each described at its section
// below (the caller embeds the records and series and passes the same ones on
// every evaluation, with resolved lengths and flags; none of them refreshes
// the ScriptCtx or appends to the source series): true_range,
// Incr_fn_atr_ffd7a8::step and the record AtrRecord that bundles its state,
// RsiRecord with its step, strength_index, and Incr_fn_stdev_f596bf::step;
// for this family only, Incr_fn_dev_ab5111::step.
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

#include "indicators/basic/averages.hpp"
#include "indicators/basic/window_sums.hpp"
#include "runtime/ctx.hpp"
#include "runtime/params.hpp"
#include "runtime/series.hpp"

namespace vuzad::ind {

// The true range: the largest of the bar's range and its distances from the
// previous close once the previous bar's high, low and close are all known;
// otherwise the bar's own range, or NaN where the caller takes no fallback.
// Reads offsets 0 and 1 of each series.
template <class High, class Low, class Close>
double true_range(const High& high, const Low& low, const Close& close, bool range_fallback) {
    const double h = rt::get<0>(high);
    const double l = rt::get<0>(low);
    const double prev_close = rt::get<1>(close);
    if (!std::isnan(rt::get<1>(high)) && !std::isnan(rt::get<1>(low)) && !std::isnan(prev_close)) {
        return rt::na_max(rt::na_max(h - l, std::fabs(h - prev_close)), std::fabs(l - prev_close));
    }
    return range_fallback ? h - l : rt::na_float;
}

// What a NaN input does to dev, cci and stdev, whose sums over the window
// are NaN while it is in the window.
inline constexpr const char* window_sum_missing =
    "NaN while the NaN is among the last `length` inputs: on the NaN bar and the `length` - 1 after it";

// dev(src, n): Σ|x[j] − sma(x, n)| / n over the last n inputs;
// NaN during the warm-up of the mean, whenever one of the last n inputs is NaN,
// and for n ≤ 0.
struct Incr_fn_dev_ab5111 : rt::Script<> {
    static constexpr const char* name = "Incr_fn_dev_ab5111";
    static constexpr std::array params{
        rt::series_input("_6700_src", rt::source_meaning),
        rt::int_option("_6701_length", 14, rt::length_meaning),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes = "The mean of `abs(src[j] - sma(src, length))` over the last `length` values.",
        .warmup = "first value on bar `length`",
        .na = "NaN whenever one of the last `length` inputs is NaN, and for a length of 0 or below",
        .missing = window_sum_missing,
    };
    using Script::Script;

    // The pair (deviation, mean) of x over a resolved length.
    static std::pair<double, double> step(SmaState& mean, const rt::FloatSeries& x, rt::OptInt length) {
        const double m = mean.sma(x, length);
        // A window the history does not hold meets a NaN, and a NaN term keeps
        // the sum NaN.
        const rt::Window<double> w = x.window(length);
        if (w.empty()) return {rt::na_float, m};
        double acc = 0.0;
        for (std::int64_t j = 0; j < w.size() && !std::isnan(acc); ++j) {
            acc = sums::AbsoluteDeviationTerm::add(acc, w[j], m);
        }
        return {acc / static_cast<double>(w.size()), m};
    }

    // The deviations of the last `count` evaluations of x, out[0] the
    // oldest's, from their means (the pairs' seconds), where x holds all
    // their windows (n ≥ 1): the same sums in lanes.
    static void step_block(const rt::FloatSeries& x, std::int64_t n, const double* means, std::size_t count,
                           double* out) {
        const rt::Window<double> span = x.window(n + static_cast<std::int64_t>(count) - 1);
        sums::window_sums<sums::AbsoluteDeviationTerm>(span, static_cast<std::size_t>(n), count, means, out);
        for (std::size_t b = 0; b < count; ++b) out[b] = out[b] / static_cast<double>(n);
    }

    double eval(const rt::BarRef& bar, double src_value, rt::OptInt length) {
        src.push(src_value);
        sc.advance_bar(bar);
        return step(mean, src, length).first;
    }
    // The block: the means of all its bars first, then their deviations;
    // warm-ups and lengths ≤ 0 go bar by bar.
    bool eval_block(const rt::BarBlock& bars, double* out, const double* src_values, rt::OptInt n) {
        if (!sums::holds_coming_windows(src.size(), n)) return false;
        std::array<double, rt::block_bars> m{};
        rt::push_block(sc, src, bars, src_values, [&](std::size_t i) { m[i] = mean.sma(src, n); });
        step_block(src, *n, m.data(), bars.size, out);
        return true;
    }

    SmaState mean;
    rt::FloatSeries src;
};

// tr(handle_na): max(high − low, |high − close[1]|,
// |low − close[1]|) once the previous bar is fully known, else high − low
// (NaN when handle_na is false).
struct Incr_fn_tr_658b6c : rt::Script<rt::BarReads{.high = 2, .low = 2, .close = 2}> {
    static constexpr const char* name = "Incr_fn_tr_658b6c";
    static constexpr std::array params{
        rt::bool_option("_6703_handle_na", true,
                        "on the first bar, or after a bar with a NaN price: True uses high - low, False gives NaN"),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes = "`max(high - low, abs(high - close[1]), abs(low - close[1]))`.",
        .warmup = "a value from the first bar (NaN there with `handle_na=False`)",
        .na = "see `handle_na`; NaN when the bar's own high or low is NaN",
        .missing =
            "NaN on a bar with a NaN high or low; the bar after a NaN close takes high - low, or NaN with "
            "`handle_na=False`",
    };
    using Script::Script;

    double eval(const rt::BarRef& bar, rt::Bool3 handle_na) {
        sc.advance_bar(bar);
        return true_range(sc.high, sc.low, sc.close, handle_na == rt::Bool3::True);
    }
};

// atr(n): rma of the true range (high − low where the previous
// bar is not fully known); first value on evaluation n, the simple average of
// the first n true ranges.
struct Incr_fn_atr_ffd7a8 : rt::Script<rt::BarReads{.high = 2, .low = 2, .close = 2}> {
    static constexpr const char* name = "Incr_fn_atr_ffd7a8";
    static constexpr std::array params{
        rt::int_option("_6705_length", 14, rt::length_meaning),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes = "The running (Wilder) average of the true range over `length` bars.",
        .warmup = "first value on bar `length`: the simple average of the first `length` true ranges",
        .na =
            "a bar after one with a NaN price uses high - low as its true range; a NaN high or low gives NaN and "
            "restarts the average",
        .missing =
            "NaN on a bar with a NaN high or low, and the next bar restarts the running average from its seed "
            "(the RMA's rule), so the values after a gap are off by an amount that shrinks by 1 - 1 / `length` "
            "a bar",
    };
    using Script::Script;

    // The average true range over a resolved length: appends this
    // evaluation's true range to `tr`; an na length gives NaN. The price
    // series need only their last two elements.
    template <class High, class Low, class Close>
    static double step(EmaState& smoothing, rt::FloatSeries& tr, rt::OptInt length, const High& high, const Low& low,
                       const Close& close) {
        tr.push(true_range(high, low, close, true));
        return smoothing.rma(tr, length);
    }

    double eval(const rt::BarRef& bar, rt::OptInt length) {
        sc.advance_bar(bar);
        return step(smoothing, tr, length, sc.high, sc.low, sc.close);
    }

    EmaState smoothing;
    rt::FloatSeries tr;
};

// One call site of the average true range: its smoothing together with the
// true-range series that the smoothing reads, for a composite that embeds
// them as one record.
struct AtrRecord {
    EmaState smoothing;
    rt::FloatSeries tr;

    // The average true range over `length` of the bars in `sc`; NaN for an na
    // length.
    template <rt::BarReads R>
    double step(rt::OptInt length, const rt::ScriptCtx<R>& sc) {
        return Incr_fn_atr_ffd7a8::step(smoothing, tr, length, sc.high, sc.low, sc.close);
    }
};

// The relative strength index of an up and a down measure, 100 − 100 / (1 +
// up / down): the rsi's, and the money flow index's over its flow sums. No
// zero test: a zero down measure gives 100, two zeros NaN.
inline double strength_index(double up, double down) { return 100.0 - 100.0 / (1.0 + up / down); }

namespace detail {

// The part of a move in one direction: the move when it is ≥ 0 (a −0 kept
// as it is), else +0. Selected by a mask, not a branch: the direction of a
// price move is as good as random, so no branch on it can be predicted.
inline double one_way(double move) {
    if (std::isnan(move)) return rt::na_float;
    const std::uint64_t keep = std::uint64_t{0} - static_cast<std::uint64_t>(move >= 0.0);
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(move) & keep);
}

}  // namespace detail

// The moves of x in one direction, one per evaluation, read from x itself:
// the move k evaluations back is one_way(x[k] − x[k + 1]) (down: x[k + 1] −
// x[k]), as it was when that evaluation computed it, for an x that grows by
// one element per evaluation and keeps every past element as it was.
template <bool Up>
struct Moves {
    const rt::FloatSeries& x;

    double get(std::int64_t k) const noexcept {
        if (!rt::detail::offset_in_range(k, x.size())) return rt::na_float;
        const double newer = x.get(k);
        const double older = x.get(k + 1);
        return detail::one_way(Up ? newer - older : older - newer);
    }
};

// One call site of the rsi: its two smoothings of the up and down moves.
struct RsiRecord {
    EmaState up_smoothing;
    EmaState down_smoothing;

    // The rsi of x over `n` (a resolved length, or na, which gives NaN); x
    // has one element per call, this evaluation's last, and its whole history
    // (the smoothings' seeds read moves n back).
    double step(const rt::FloatSeries& x, rt::OptInt n) {
        const double ru = up_smoothing.rma(Moves<true>{x}, n);
        const double rd = down_smoothing.rma(Moves<false>{x}, n);
        return strength_index(ru, rd);
    }
};

// rsi(src, n): 100 − 100 / (1 + rma(up moves) / rma(down moves));
// first value on evaluation n + 1; no zero test (all-up windows give 100,
// flat ones NaN).
struct Incr_fn_rsi_d030be : rt::Script<> {
    static constexpr const char* name = "Incr_fn_rsi_d030be";
    static constexpr std::array params{
        rt::series_input("_6707_src", rt::source_meaning),
        rt::int_option("_6708_length", 14, rt::length_meaning),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes = "`100 - 100 / (1 + rma(up moves) / rma(down moves))` over `length` bars.",
        .warmup = "first value on bar `length` + 1",
        .na = "no zero test: a window without down moves gives 100, a flat window NaN",
        .missing =
            "NaN on the NaN bar; the running averages of the up and down moves restart from their seeds after "
            "it (the RMA's rule), so the values after a gap are off by an amount that shrinks by 1 - 1 / "
            "`length` a bar",
    };
    using Script::Script;

    double eval(const rt::BarRef& bar, double src_value, rt::OptInt length) {
        src.push(src_value);
        sc.advance_bar(bar);
        return rsi.step(src, length);
    }

    RsiRecord rsi;
    rt::FloatSeries src;
};

// cci(src, n): (x − sma(x, n)) / (0.015 × dev(x, n)); NaN during
// the warm-up; no zero test (a flat window gives NaN).
struct Incr_fn_cci_9e5fac : rt::Script<> {
    static constexpr const char* name = "Incr_fn_cci_9e5fac";
    static constexpr std::array params{
        rt::series_input("_6710_src", "the source value, usually hlc3"),
        rt::int_option("_6711_length", 14, rt::length_meaning),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes = "`(src - sma(src, length)) / (0.015 * dev(src, length))`.",
        .warmup = "first value on bar `length`",
        .na = "no zero test: a flat window gives NaN",
        .missing = window_sum_missing,
    };
    using Script::Script;

    double eval(const rt::BarRef& bar, double src_value, rt::OptInt n) {
        src.push(src_value);
        sc.advance_bar(bar);
        const double m = mean.sma(src, n);
        const double dev = Incr_fn_dev_ab5111::step(deviation_mean, src, n).first;
        return index(rt::get<0>(src), m, dev);
    }
    // The block: both means of all its bars first, then the deviations;
    // warm-ups and lengths ≤ 0 go bar by bar.
    bool eval_block(const rt::BarBlock& bars, double* out, const double* src_values, rt::OptInt n) {
        if (!sums::holds_coming_windows(src.size(), n)) return false;
        std::array<double, rt::block_bars> m{};
        std::array<double, rt::block_bars> centres{};
        rt::push_block(sc, src, bars, src_values, [&](std::size_t i) {
            m[i] = mean.sma(src, n);
            centres[i] = deviation_mean.sma(src, n);
        });
        Incr_fn_dev_ab5111::step_block(src, *n, centres.data(), bars.size, out);
        for (std::size_t i = 0; i < bars.size; ++i) out[i] = index(src_values[i], m[i], out[i]);
        return true;
    }

    SmaState mean;
    SmaState deviation_mean;
    rt::FloatSeries src;

private:
    static double index(double x, double m, double dev) { return (x - m) / (0.015 * dev); }
};

// stdev(src, n, biased): the square root of
// Σ d² / n (n − 1 unbiased) over the last n inputs, d = x[j] − mean, with a
// |d| ≤ 1e-10 counted as 0 so that a window of equal values gives exactly 0
// despite the mean's rounding. NaN during the warm-up (fewer than n valid
// inputs), while any of the last n inputs is NaN, and for n ≤ 0, whose loop
// reaches offset −1.
struct Incr_fn_stdev_f596bf : rt::Script<> {
    static constexpr const char* name = "Incr_fn_stdev_f596bf";
    static constexpr std::array params{
        rt::series_input("_6713_src", rt::source_meaning),
        rt::int_option("_6714_length", 14, rt::length_meaning),
        rt::bool_option("_6715_biased", true, "True divides by length, False by length - 1"),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes =
            "The standard deviation of the last `length` values of `src` about their mean, divided by "
            "`length` (`biased`) or `length` - 1.",
        .warmup = "first value on bar `length`",
        .na =
            "NaN while any of the last `length` values is NaN; a deviation of at most 1e-10 counts as 0, so equal "
            "values give exactly 0.0",
        .missing = window_sum_missing,
    };
    using Script::Script;

    // The standard deviation of x over a resolved length; `biased` is the
    // resolved flag: the divisor is n when it is true, n − 1 when it is false
    // or na.
    static double step(SmaState& mean, const rt::FloatSeries& x, rt::OptInt length, rt::Bool3 biased) {
        const double m = mean.sma(x, length);
        // An offset the history does not hold reads NaN, and so does offset
        // −1, which every loop with n ≤ 0 reaches: either makes the sum NaN.
        const rt::Window<double> w = x.window(length);
        if (w.empty() || std::isnan(m)) return rt::na_float;
        const std::int64_t n = w.size();
        double acc = 0.0;
        for (std::int64_t j = 0; j < n; ++j) acc = sums::SquaredDeviationTerm::add(acc, w[j], m);
        return of_sum(acc, n, biased);
    }

    // The deviations of the last `count` evaluations of x, out[0] the
    // oldest's, from their means (the mean record's results on them), where
    // x holds all their windows (n ≥ 1): the same sums in lanes.
    static void step_block(const rt::FloatSeries& x, std::int64_t n, rt::Bool3 biased, const double* means,
                           std::size_t count, double* out) {
        const rt::Window<double> span = x.window(n + static_cast<std::int64_t>(count) - 1);
        sums::window_sums<sums::SquaredDeviationTerm>(span, static_cast<std::size_t>(n), count, means, out);
        for (std::size_t b = 0; b < count; ++b)
            out[b] = std::isnan(means[b]) ? rt::na_float : of_sum(out[b], n, biased);
    }

    double eval(const rt::BarRef& bar, double src_value, rt::OptInt length, rt::Bool3 biased) {
        src.push(src_value);
        sc.advance_bar(bar);
        return step(mean, src, length, biased);
    }
    // The block: the means of all its bars first, then their deviations;
    // warm-ups and lengths ≤ 0 go bar by bar.
    bool eval_block(const rt::BarBlock& bars, double* out, const double* src_values, rt::OptInt n, rt::Bool3 biased) {
        if (!sums::holds_coming_windows(src.size(), n)) return false;
        std::array<double, rt::block_bars> m{};
        rt::push_block(sc, src, bars, src_values, [&](std::size_t i) { m[i] = mean.sma(src, n); });
        step_block(src, *n, biased, m.data(), bars.size, out);
        return true;
    }

    SmaState mean;
    rt::FloatSeries src;

private:
    // The deviation from the sum of the squares: the divisor is n when
    // biased is true, n − 1 when it is false or na.
    static double of_sum(double acc, std::int64_t n, rt::Bool3 biased) {
        const double divisor = biased == rt::Bool3::True ? static_cast<double>(n) : static_cast<double>(n - 1);
        return std::sqrt(acc / divisor);
    }
};

}  // namespace vuzad::ind
