#pragma once
// Statistical built-ins: mean absolute deviation, standard deviation, true
// range, average true range, relative strength index and commodity channel
// index.
//
// Building blocks for composite indicators (the caller embeds the records and
// series and passes the same ones on every evaluation; none of them refreshes
// the ScriptCtx or appends to the source series):
//   double Incr_fn_stdev_f596bf::step(SmaState& mean, const rt::FloatSeries& x, rt::OptInt length,
//                                     rt::BoolParam biased)
//       biased not given means true.
//   double Incr_fn_atr_ffd7a8::step(EmaState& smoothing, rt::FloatSeries& tr, rt::OptInt length,
//                                   const High& high, const Low& low, const Close& close)
//       appends this evaluation's true range to `tr`; an na length gives NaN.
//       The price series need only their last two elements.
//   double AtrRecord::step(rt::OptInt length, const rt::ScriptCtx<R>& sc)
//       the same over the bars of `sc`, for a composite that embeds the
//       smoothing and its true-range series as one record.
//   double RsiRecord::step(const rt::FloatSeries& x, rt::OptInt length)
//       appends this evaluation's moves to the record's `up` and `down`; an
//       na length gives NaN.
//   double strength_index(double up, double down)
//       100 − 100 / (1 + up / down), the index of the rsi.
// and, for this family only:
//   std::pair<double, double> Incr_fn_dev_ab5111::step(SmaState& mean, const rt::FloatSeries& x, rt::OptInt length)
//       (deviation, mean).
#include <cmath>
#include <cstdint>
#include <utility>

#include "indicators/basic/averages.hpp"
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
    const double h = high.get(0);
    const double l = low.get(0);
    const double prev_close = close.get(1);
    if (!std::isnan(high.get(1)) && !std::isnan(low.get(1)) && !std::isnan(prev_close)) {
        return rt::na_max(rt::na_max(h - l, std::fabs(h - prev_close)), std::fabs(l - prev_close));
    }
    return range_fallback ? h - l : rt::na_float;
}

// dev(src, n), n default 14: Σ|x[j] − sma(x, n)| / n over the last n inputs;
// NaN during the warm-up of the mean, whenever one of the last n inputs is NaN,
// and for n ≤ 0.
struct Incr_fn_dev_ab5111 : rt::Script<> {
    static constexpr const char* name = "Incr_fn_dev_ab5111";
    static constexpr const char* params = "_6700_src=..., _6701_length=None";
    using Script::Script;
    static std::pair<double, double> step(SmaState& mean, const rt::FloatSeries& x, rt::OptInt length);
    double eval(const rt::BarRef& bar, double src_value, rt::IntParam length);

    SmaState mean;
    rt::FloatSeries src;
};

// tr(handle_na), handle_na default true: max(high − low, |high − close[1]|,
// |low − close[1]|) once the previous bar is fully known, else high − low
// (NaN when handle_na is false).
struct Incr_fn_tr_658b6c : rt::Script<rt::BarReads{.high = 2, .low = 2, .close = 2}> {
    static constexpr const char* name = "Incr_fn_tr_658b6c";
    static constexpr const char* params = "_6703_handle_na=None";
    using Script::Script;
    double eval(const rt::BarRef& bar, rt::BoolParam handle_na);
};

// atr(n), n default 14: rma of the true range (high − low where the previous
// bar is not fully known); first value on evaluation n, the simple average of
// the first n true ranges.
struct Incr_fn_atr_ffd7a8 : rt::Script<rt::BarReads{.high = 2, .low = 2, .close = 2}> {
    static constexpr const char* name = "Incr_fn_atr_ffd7a8";
    static constexpr const char* params = "_6705_length=None";
    using Script::Script;
    template <class High, class Low, class Close>
    static double step(EmaState& smoothing, rt::FloatSeries& tr, rt::OptInt length, const High& high, const Low& low,
                       const Close& close) {
        tr.push(true_range(high, low, close, true));
        return smoothing.rma(tr, length);
    }
    double eval(const rt::BarRef& bar, rt::IntParam length);

    EmaState smoothing;
    rt::FloatSeries tr;
};

// One call site of the average true range: its smoothing together with the
// true-range series that the smoothing reads.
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

// One call site of the rsi: its two smoothings and the move series they
// read.
struct RsiRecord {
    EmaState up_smoothing;
    EmaState down_smoothing;
    rt::FloatSeries up;
    rt::FloatSeries down;

    // The rsi of x over `length` (a resolved length, or na).
    double step(const rt::FloatSeries& x, rt::OptInt length);
};

// rsi(src, n), n default 14: 100 − 100 / (1 + rma(up moves) / rma(down moves));
// first value on evaluation n + 1; no zero test (all-up windows give 100,
// flat ones NaN).
struct Incr_fn_rsi_d030be : rt::Script<> {
    static constexpr const char* name = "Incr_fn_rsi_d030be";
    static constexpr const char* params = "_6707_src=..., _6708_length=None";
    using Script::Script;
    double eval(const rt::BarRef& bar, double src_value, rt::IntParam length);

    RsiRecord rsi;
    rt::FloatSeries src;
};

// cci(src, n), n default 14: (x − sma(x, n)) / (0.015 × dev(x, n)); NaN during
// the warm-up; no zero test (a flat window gives NaN).
struct Incr_fn_cci_9e5fac : rt::Script<> {
    static constexpr const char* name = "Incr_fn_cci_9e5fac";
    static constexpr const char* params = "_6710_src=..., _6711_length=None";
    using Script::Script;
    double eval(const rt::BarRef& bar, double src_value, rt::IntParam length);

    SmaState mean;
    SmaState deviation_mean;
    rt::FloatSeries src;
};

// stdev(src, n, biased), n default 14, biased default true: the square root of
// Σ t² / n (n − 1 unbiased), where t = x[j] − mean, except 0 for |t| ≤ 1e-10
// and 15 for 1e-10 < |t| ≤ 0.0001 or NaN. So the warm-up gives 15 (biased),
// not NaN.
struct Incr_fn_stdev_f596bf : rt::Script<> {
    static constexpr const char* name = "Incr_fn_stdev_f596bf";
    static constexpr const char* params = "_6713_src=..., _6714_length=None, _6715_biased=None";
    using Script::Script;
    static double step(SmaState& mean, const rt::FloatSeries& x, rt::OptInt length, rt::BoolParam biased);
    double eval(const rt::BarRef& bar, double src_value, rt::IntParam length, rt::BoolParam biased);

    SmaState mean;
    rt::FloatSeries src;
};

}  // namespace vuzad::ind
