#pragma once
// Weighted moving averages: linear (wma, lwma, and the three inside the Hull
// average), symmetric, volume-weighted and Fibonacci-weighted.
//
// Building blocks, stateless (they read the series only):
//   double Incr_fn_swma_21760e::step(const rt::FloatSeries& x)
//       the symmetric average of the last four values; NaN while fewer than
//       four exist or one of them is NaN.
//   double Incr_fn_lwma_84b5a6::step(const rt::FloatSeries& x, rt::OptInt length)
//       the linearly weighted average of the last `length` values; NaN when any
//       of them is NaN or missing, and for a length ≤ 0 or na.
#include <cstdint>
#include <utility>

#include "indicators/basic/averages.hpp"
#include "runtime/ctx.hpp"
#include "runtime/params.hpp"
#include "runtime/series.hpp"

namespace vuzad::ind {

// swma(src): (x[3] + 2 x[2] + 2 x[1] + x[0]) / 6, each term divided
// separately; NaN for the first three bars and while a NaN is in the window.
struct Incr_fn_swma_21760e : rt::Script<> {
    static constexpr const char* name = "Incr_fn_swma_21760e";
    static constexpr const char* params = "_6677_src=...";
    using Script::Script;
    static double step(const rt::FloatSeries& x);
    double eval(const rt::BarRef& bar, double src_value);

    rt::FloatSeries src;
};

// wma(src, n), n default 14: Σ n(n − j) x[j] / Σ n(n − j); first value on
// evaluation n; NaN while a NaN is in the window and for n ≤ 0.
struct Incr_fn_wma_49031a : rt::Script<> {
    static constexpr const char* name = "Incr_fn_wma_49031a";
    static constexpr const char* params = "_6688_src=..., _6689_length=None";
    using Script::Script;
    double eval(const rt::BarRef& bar, double src_value, rt::IntParam length);

    rt::FloatSeries src;
};

// lwma(src, n), n default 14: the same average as wma.
struct Incr_fn_lwma_84b5a6 : rt::Script<> {
    static constexpr const char* name = "Incr_fn_lwma_84b5a6";
    static constexpr const char* params = "_6691_src=..., _6692_length=None";
    using Script::Script;
    static double step(const rt::FloatSeries& x, rt::OptInt length);
    double eval(const rt::BarRef& bar, double src_value, rt::IntParam length);

    rt::FloatSeries src;
};

// hma(src, n), n default 14: lwma(raw, ⌊√n⌋) with raw = 2 lwma(src, ⌊n/2⌋) −
// lwma(src, n); first value on evaluation n + ⌊√n⌋ − 1 for n ≥ 2; NaN for
// n < 2.
struct Incr_fn_hma_1e7088 : rt::Script<> {
    static constexpr const char* name = "Incr_fn_hma_1e7088";
    static constexpr const char* params = "_6694_src=..., _6695_length=None";
    using Script::Script;
    double eval(const rt::BarRef& bar, double src_value, rt::IntParam length);

    rt::FloatSeries raw;
    rt::FloatSeries src;
};

// vwma(src, n), n default 14: sma(src × volume, n) / sma(volume, n); the two
// averages warm up separately; no zero test (volumes summing to 0 give NaN).
struct Incr_fn_vwma_5a1292 : rt::Script<rt::BarReads{.volume = rt::all}> {
    static constexpr const char* name = "Incr_fn_vwma_5a1292";
    static constexpr const char* params = "_6697_src=..., _6698_length=None";
    using Script::Script;
    double eval(const rt::BarRef& bar, double src_value, rt::IntParam length);

    SmaState src_volume_mean;
    SmaState volume_mean;
    rt::FloatSeries src_volume;
    rt::FloatSeries src;
};

// fwma(src, n), n default 14: Σ F(n − i) nz(x[i]) / Σ F(n − i), with the
// Fibonacci weights from Binet's formula; no warm-up (missing values count 0,
// their weights stay); NaN once a weight overflows (n ≥ 1475).
struct Incr_fn_fwma_4b0527 : rt::Script<> {
    static constexpr const char* name = "Incr_fn_fwma_4b0527";
    static constexpr const char* params = "_6929_src=..., _6930_length=None";
    using Script::Script;
    double eval(const rt::BarRef& bar, double src_value, rt::IntParam length);

    rt::FloatSeries src;
};

}  // namespace vuzad::ind
