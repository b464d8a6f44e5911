#pragma once
// Weighted moving averages: linear (wma, lwma, and the three inside the Hull
// average), symmetric, volume-weighted and Fibonacci-weighted.
//
// Building blocks, stateless (they read the series only), each described at
// its class below: Incr_fn_swma_21760e::step, the symmetric average, and
// Incr_fn_lwma_84b5a6::step, the linearly weighted one.
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/fault.hpp"
#include "indicators/basic/averages.hpp"
#include "indicators/basic/window_sums.hpp"
#include "runtime/ctx.hpp"
#include "runtime/params.hpp"
#include "runtime/series.hpp"

namespace vuzad::ind {

// swma(src): (x[3] + 2 x[2] + 2 x[1] + x[0]) / 6, each term divided
// separately; NaN for the first three bars and while a NaN is in the window.
struct Incr_fn_swma_21760e : rt::Script<> {
    static constexpr const char* name = "Incr_fn_swma_21760e";
    static constexpr std::array params{
        rt::series_input("_6677_src", rt::source_meaning),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes = "`(src[3] + 2 src[2] + 2 src[1] + src) / 6`, a fixed window of four bars.",
        .warmup = "NaN for the first 3 bars",
        .na = "NaN while a NaN is in the window",
        .missing = "NaN while the NaN is in the four-bar window: on the NaN bar and the 3 after it",
    };
    using Script::Script;

    // The symmetric average of the last four values of x; NaN while fewer
    // than four exist or one of them is NaN. It is
    // ((x[3] / 6 + (x[2] + x[2]) / 6) + (x[1] + x[1]) / 6) + x[0] / 6, in this
    // order: each term is divided on its own before the sum.
    static double step(const rt::FloatSeries& x) {
        const double x0 = rt::get<0>(x);
        const double x1 = rt::get<1>(x);
        const double x2 = rt::get<2>(x);
        const double x3 = rt::get<3>(x);
        return ((x3 / 6.0 + (x2 + x2) / 6.0) + (x1 + x1) / 6.0) + x0 / 6.0;
    }

    double eval(const rt::BarRef& bar, double src_value) {
        src.push(src_value);
        sc.advance_bar(bar);
        return step(src);
    }

    rt::FloatSeries src;
};

namespace detail {

// The internal fault of an lwma whose weights overflow; out of the line of
// the average's loop, which it never takes for a length below 2³¹.
[[noreturn, gnu::cold, gnu::noinline]] inline void weight_overflows(std::int64_t n) {
    fault("lwma: the weight of length " + std::to_string(n) + " overflows");
}

}  // namespace detail

// What lwma and wma, one average, say of NaN values and after them.
inline constexpr const char* linear_window_na = "NaN while a NaN is in the window, and for a length of 0 or below";
inline constexpr const char* linear_window_missing =
    "NaN while the NaN is in the window: on the NaN bar and the `length` - 1 after it; then as without the gap";

// lwma(src, n): Σ n(n − j) x[j] / Σ n(n − j); first value on
// evaluation n; NaN while a NaN is in the window and for n ≤ 0.
struct Incr_fn_lwma_84b5a6 : rt::Script<> {
    static constexpr const char* name = "Incr_fn_lwma_84b5a6";
    static constexpr std::array params{
        rt::series_input("_6691_src", rt::source_meaning),
        rt::int_option("_6692_length", 14, rt::length_meaning),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes = "The same average as the WMA: weights `length`, ..., 1 from the newest value.",
        .warmup = "first value on bar `length`",
        .na = linear_window_na,
        .missing = linear_window_missing,
    };
    using Script::Script;

    // The linearly weighted average of the last `length` values of x (a
    // resolved length); NaN when any of them is NaN or missing, and for a
    // length ≤ 0 or na.
    static double step(const rt::FloatSeries& x, rt::OptInt length) {
        // A window the history does not hold meets a NaN, which fixes the result.
        const rt::Window<double> window = x.window(length);
        if (window.empty()) return rt::na_float;
        const std::int64_t n = window.size();
        // The weights are the textbook n − j scaled by n: n × n for the current
        // value down to n for the oldest.
        std::int64_t w = 0;
        if (__builtin_mul_overflow(n, n, &w)) detail::weight_overflows(n);
        double acc = 0.0;
        double wsum = 0.0;
        for (std::int64_t j = 0; j < n; ++j) {
            const double weight = static_cast<double>(w);
            acc = sums::WeightedTerm::add(acc, window[j], weight);
            if (std::isnan(acc)) return rt::na_float;
            wsum = wsum + weight;
            w = w - n;
        }
        return acc / wsum;
    }

    // The step on each of the last `count` evaluations of x, out[0] the
    // oldest's, where x holds all their windows (n ≥ 1): the same sums in
    // lanes. A window with a NaN gives NaN, as in the step.
    static void step_block(const rt::FloatSeries& x, std::int64_t n, std::size_t count, double* out) {
        std::int64_t w = 0;
        if (__builtin_mul_overflow(n, n, &w)) detail::weight_overflows(n);
        std::vector<double> weights(static_cast<std::size_t>(n));
        double wsum = 0.0;
        for (double& weight : weights) {
            weight = static_cast<double>(w);
            wsum = wsum + weight;
            w = w - n;
        }
        const rt::Window<double> span = x.window(n + static_cast<std::int64_t>(count) - 1);
        sums::window_sums<sums::WeightedTerm>(span, weights.size(), count, weights.data(), out);
        for (std::size_t b = 0; b < count; ++b) out[b] = out[b] / wsum;
    }

    // eval of the average of src on each bar of a block, where every window
    // of the block is held; false, with nothing done, otherwise.
    template <class Sc>
    static bool eval_src_block(Sc& sc, rt::FloatSeries& src, const rt::BarBlock& bars, double* out,
                               const double* src_values, rt::OptInt n) {
        if (!sums::holds_coming_windows(src.size(), n)) return false;
        rt::push_block(sc, src, bars, src_values);
        step_block(src, *n, bars.size, out);
        return true;
    }

    double eval(const rt::BarRef& bar, double src_value, rt::OptInt length) {
        src.push(src_value);
        sc.advance_bar(bar);
        return step(src, length);
    }
    bool eval_block(const rt::BarBlock& bars, double* out, const double* src_values, rt::OptInt length) {
        return eval_src_block(sc, src, bars, out, src_values, length);
    }

    rt::FloatSeries src;
};

// wma(src, n): the same average as lwma.
struct Incr_fn_wma_49031a : rt::Script<> {
    static constexpr const char* name = "Incr_fn_wma_49031a";
    static constexpr std::array params{
        rt::series_input("_6688_src", rt::source_meaning),
        rt::int_option("_6689_length", 14, rt::length_meaning),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes = "The average of the last `length` values weighted `length`, `length` - 1, ..., 1 from the newest.",
        .warmup = "first value on bar `length`",
        .na = linear_window_na,
        .missing = linear_window_missing,
    };
    using Script::Script;

    double eval(const rt::BarRef& bar, double src_value, rt::OptInt length) {
        src.push(src_value);
        sc.advance_bar(bar);
        return Incr_fn_lwma_84b5a6::step(src, length);
    }
    bool eval_block(const rt::BarBlock& bars, double* out, const double* src_values, rt::OptInt length) {
        return Incr_fn_lwma_84b5a6::eval_src_block(sc, src, bars, out, src_values, length);
    }

    rt::FloatSeries src;
};

// hma(src, n): lwma(raw, ⌊√n⌋) with raw = 2 lwma(src, ⌊n/2⌋) −
// lwma(src, n); first value on evaluation n + ⌊√n⌋ − 1 for n ≥ 2; NaN for
// n < 2.
struct Incr_fn_hma_1e7088 : rt::Script<> {
    static constexpr const char* name = "Incr_fn_hma_1e7088";
    static constexpr std::array params{
        rt::series_input("_6694_src", rt::source_meaning),
        rt::int_option("_6695_length", 14, rt::length_meaning),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes = "`wma(2 wma(src, length / 2) - wma(src, length), floor(sqrt(length)))`.",
        .warmup = "first value on bar `length` + floor(sqrt(`length`)) - 1 (16 with the default)",
        .na = "NaN while a NaN is in a window, and for a length below 2",
        .missing =
            "NaN while the NaN is in one of the windows: on the NaN bar and the `length` + "
            "floor(sqrt(`length`)) - 2 after it; then as without the gap",
    };
    using Script::Script;

    double eval(const rt::BarRef& bar, double src_value, rt::OptInt n) {
        src.push(src_value);
        sc.advance_bar(bar);
        if (!n) {
            raw.push(rt::na_float);
            return rt::na_float;
        }
        const double a = Incr_fn_lwma_84b5a6::step(src, half_of(*n));
        const double b = Incr_fn_lwma_84b5a6::step(src, n);
        raw.push((a + a) - b);
        if (*n < 0) return rt::na_float;
        return Incr_fn_lwma_84b5a6::step(raw, root_of(*n));
    }

    // The block: the two inner averages of all its bars first, then the
    // outer one. Lengths below 2 and warm-ups go bar by bar.
    bool eval_block(const rt::BarBlock& bars, double* out, const double* src_values, rt::OptInt n) {
        if (!n || *n < 2 || !sums::holds_coming_windows(src.size(), n) ||
            !sums::holds_coming_windows(raw.size(), root_of(*n))) {
            return false;
        }
        rt::push_block(sc, src, bars, src_values);
        std::array<double, rt::block_bars> a{};
        std::array<double, rt::block_bars> b{};
        Incr_fn_lwma_84b5a6::step_block(src, half_of(*n), bars.size, a.data());
        Incr_fn_lwma_84b5a6::step_block(src, *n, bars.size, b.data());
        for (std::size_t i = 0; i < bars.size; ++i) raw.push((a[i] + a[i]) - b[i]);
        Incr_fn_lwma_84b5a6::step_block(raw, root_of(*n), bars.size, out);
        return true;
    }

    rt::FloatSeries raw;
    rt::FloatSeries src;

private:
    // The lengths of the half-length and the outer averages.
    static std::int64_t half_of(std::int64_t n) { return static_cast<std::int64_t>(0.5 * static_cast<double>(n)); }
    static std::int64_t root_of(std::int64_t n) { return static_cast<std::int64_t>(std::sqrt(static_cast<double>(n))); }
};

// vwma(src, n): sma(src × volume, n) / sma(volume, n); the two
// averages warm up separately; no zero test (volumes summing to 0 give NaN).
struct Incr_fn_vwma_5a1292 : rt::Script<rt::BarReads{.volume = rt::all}> {
    static constexpr const char* name = "Incr_fn_vwma_5a1292";
    static constexpr std::array params{
        rt::series_input("_6697_src", rt::source_meaning),
        rt::int_option("_6698_length", 14, rt::length_meaning),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes = "`sma(src * volume, length) / sma(volume, length)`.",
        .warmup = "first value on bar `length`",
        .na = "the two averages warm up separately on their own valid inputs; volumes that sum to 0 give NaN",
        .missing =
            "both averages count the NaN as 0 for `length` bars (the SMA's rule), so the values are off for "
            "that long and then as without the gap",
    };
    using Script::Script;

    double eval(const rt::BarRef& bar, double src_value, rt::OptInt n) {
        src.push(src_value);
        sc.advance_bar(bar);
        src_volume.push(rt::get<0>(src) * rt::get<0>(sc.volume));
        const double p = src_volume_mean.sma(src_volume, n);
        const double q = volume_mean.sma(sc.volume, n);
        return p / q;
    }

    SmaState src_volume_mean;
    SmaState volume_mean;
    rt::FloatSeries src_volume;
    // Read on this evaluation only.
    rt::Recent<double, 1> src;
};

namespace detail {

// F(k) by Binet's formula in floating point, as the script computes it on
// every evaluation: close to, not exactly, the Fibonacci integers.
inline double binet_weight(std::int64_t k) {
    const double kf = static_cast<double>(k);
    const double e = std::pow(1.618033988749895, kf);
    const double f = std::pow(-1.0, kf) / e;
    const double g = e - f;
    return g / 2.23606797749979;
}

}  // namespace detail

// fwma(src, n): Σ F(n − i) nz(x[i]) / Σ F(n − i), with the
// Fibonacci weights from Binet's formula; no warm-up (missing values count 0,
// their weights stay); NaN once a weight overflows (n ≥ 1475).
struct Incr_fn_fwma_4b0527 : rt::Script<> {
    static constexpr const char* name = "Incr_fn_fwma_4b0527";
    static constexpr std::array params{
        rt::series_input("_6929_src", rt::source_meaning),
        rt::int_option("_6930_length", 14, rt::length_meaning),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes =
            "The average of the last `length` values weighted by Fibonacci numbers, the largest on the newest "
            "value.",
        .warmup = "no warm-up: missing values count as 0 and keep their weights",
        .na = "NaN values count as 0; NaN for a length of 1475 or more (the weights overflow)",
        .missing =
            "the NaN counts as 0 with its weight for `length` bars (the largest weight first, so the first "
            "values drop most), then the values are as without it",
    };
    using Script::Script;

    double eval(const rt::BarRef& bar, double src_value, rt::OptInt len) {
        src.push(src_value);
        sc.advance_bar(bar);
        if (!len) return rt::na_float;
        const std::int64_t n = *len;
        double acc = 0.0;
        double wsum = 0.0;
        // One round of the script loop; false once the result is certain to be
        // NaN: both sums are then infinite or NaN, and stay so.
        auto add_round = [&](double value, std::int64_t k) {
            const double w = weight(k);
            wsum = wsum + w;
            acc = sums::NzWeightedTerm::add(acc, value, w);
            return std::isfinite(acc) || std::isfinite(wsum);
        };
        if (n >= 1) {
            const rt::Window<double> held = src.latest(n);
            for (std::int64_t i = 0; i < held.size(); ++i) {
                if (!add_round(held[i], n - i)) return rt::na_float;
            }
            // Offsets past the history read na, which counts 0.
            for (std::int64_t i = held.size(); i < n; ++i) {
                if (!add_round(rt::na_float, n - i)) return rt::na_float;
            }
        } else {
            // The loop runs from 0 down to n − 1, so k = n − i rises from n to 1;
            // every offset after the first lies in the future and reads na.
            const std::uint64_t rounds = std::uint64_t{2} - static_cast<std::uint64_t>(n);
            for (std::uint64_t r = 0; r < rounds; ++r) {
                const auto k = static_cast<std::int64_t>(static_cast<std::uint64_t>(n) + r);
                if (!add_round(r == 0 ? rt::get<0>(src) : rt::na_float, k)) return rt::na_float;
            }
        }
        return acc / wsum;
    }

    // The block, where every bar's window is held: the same rounds, the
    // weights and their sum the same on every bar. Warm-ups, lengths ≤ 0 and
    // overflowing weights go bar by bar.
    bool eval_block(const rt::BarBlock& bars, double* out, const double* src_values, rt::OptInt len) {
        if (!sums::holds_coming_windows(src.size(), len) || *len > kept_weights) return false;
        rt::push_block(sc, src, bars, src_values);
        std::vector<double> w(static_cast<std::size_t>(*len));
        double wsum = 0.0;
        for (std::size_t i = 0; i < w.size(); ++i) {
            w[i] = weight(*len - static_cast<std::int64_t>(i));
            wsum = wsum + w[i];
        }
        const rt::Window<double> span = src.window(*len + static_cast<std::int64_t>(bars.size) - 1);
        sums::window_sums<sums::NzWeightedTerm>(span, w.size(), bars.size, w.data(), out);
        for (std::size_t b = 0; b < bars.size; ++b) out[b] = out[b] / wsum;
        return true;
    }

    rt::FloatSeries src;

private:
    // F(k) for k ≥ 1, each computed once by the same formula and kept: the
    // weights are the same on every evaluation, and the two powers of each
    // cost far more than the rest of a round. F(1475) and beyond overflow,
    // and the first round, which has the largest k, then ends the
    // evaluation: larger weights are computed as they are asked for.
    static constexpr std::int64_t kept_weights = 1474;
    std::vector<double> weights;

    double weight(std::int64_t k) {
        if (k < 1 || k > kept_weights) return detail::binet_weight(k);
        const auto index = static_cast<std::size_t>(k - 1);
        if (index >= weights.size()) [[unlikely]] {
            const std::size_t from = weights.size();
            weights.resize(index + 1);
            for (std::size_t i = from; i <= index; ++i)
                weights[i] = detail::binet_weight(static_cast<std::int64_t>(i) + 1);
        }
        return weights[index];
    }
};

}  // namespace vuzad::ind
