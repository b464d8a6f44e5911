#pragma once
// Range and RSI oscillators: a value placed within the range of a recent
// window, or RSI values combined. Every call site of a scan, an RSI or an
// average keeps its own record, and every call site that reads a value's
// history reads its own copy of that value's series (the copies always hold
// the same values). Zero ranges are not tested: they give ±infinity, or NaN
// for 0 / 0.
#include <array>
#include <cstdint>
#include <tuple>
#include <utility>

#include "core/ctx.hpp"
#include "indicators/basic/averages.hpp"
#include "indicators/basic/statistics.hpp"
#include "indicators/basic/windows.hpp"
#include "runtime/ctx.hpp"
#include "runtime/params.hpp"
#include "runtime/series.hpp"

namespace vuzad::ind {

// williams %R = (100 × (src − hh)) / (hh − ll), hh and ll the highest high and
// lowest low over n, n default 14; first value on evaluation n (the scans
// count calls).
struct Incr_fn_williams_pct_r_73e9b8 : rt::Script<rt::BarReads{.high = rt::all, .low = rt::all}> {
    static constexpr const char* name = "Incr_fn_williams_pct_r_73e9b8";
    static constexpr const char* params = "_6858_src=..., _6859_length=None";
    using Script::Script;
    double eval(const rt::BarRef& bar, double src_value, rt::IntParam length);

    ExtremumState highest_high;
    ExtremumState lowest_low;
    rt::FloatSeries src;
};

// stochastic RSI: r = rsi(src, n_r); stoch = (100 × (r − lowest(r, n_s))) /
// (highest(r, n_s) − lowest(r, n_s)); k = sma(stoch, n_k), d = sma(k, n_d);
// defaults 14, 14, 3, 3; the pair (k, d). k is valid once the RSI is, n_s
// scans have run and n_k valid stochastic values exist; a flat RSI window
// gives NaN.
struct Incr_fn_stochastic_rsi_1581f9 : rt::Script<> {
    static constexpr const char* name = "Incr_fn_stochastic_rsi_1581f9";
    static constexpr const char* params =
        "_6820_src=..., _6821_stoch_length=None, _6822_rsi_length=None, _6823_k=None, _6824_d=None";
    using Script::Script;
    std::tuple<double, double> eval(const rt::BarRef& bar, double src_value, rt::IntParam stoch_length,
                                    rt::IntParam rsi_length, rt::IntParam k, rt::IntParam d);

    RsiRecord rsi_record;
    SmaState k_average;
    ExtremumState lowest_rsi;
    ExtremumState highest_rsi;
    ExtremumState range_lowest_rsi;
    SmaState d_average;
    rt::FloatSeries stoch;
    // The RSI history, one copy per scan that reads it, in scan order.
    std::array<rt::FloatSeries, 3> rsi;
    rt::FloatSeries k_line;
    rt::FloatSeries src;
};

// ultimate oscillator = (100 × ((4 a_f + 2 a_m) + a_l)) / 7, each a = Σbp /
// Σtr over its length (7, 14, 28 by default), with bp = close − min(low,
// close[1]) and tr = max(high, close[1]) − min(low, close[1]); bp and tr are
// NaN on the first evaluation, so the first value comes on evaluation
// max(lengths) + 1.
struct Incr_fn_ultimate_oscillator_78eef6 : rt::Script<rt::BarReads{.high = 1, .low = 1, .close = 2}> {
    static constexpr const char* name = "Incr_fn_ultimate_oscillator_78eef6";
    static constexpr const char* params = "_6833_fast_length=None, _6834_medium_length=None, _6835_slow_length=None";
    using Script::Script;
    double eval(const rt::BarRef& bar, rt::IntParam fast_length, rt::IntParam medium_length,
                rt::IntParam slow_length);

    // One averaging call site: the windowed sums of buying pressure and true
    // range, with the series each reads.
    struct Average {
        SmaState bp_sum;
        SmaState tr_sum;
        rt::FloatSeries bp;
        rt::FloatSeries tr;
    };
    // Σbp / Σtr over the last n evaluations of one call site.
    static double average(Average& record, double bp, double tr, rt::OptInt n);

    Average fast;
    Average medium;
    Average slow;
    rt::FloatSeries buying_pressure;
};

// relative vigor index = Σswma(close − open) / Σswma(high − low) over n, n
// default 14 (no signal line); first value on evaluation n + 3, as the
// symmetric averages start on the fourth.
struct Incr_fn_relative_vigor_index_6c9f08 : rt::Script<rt::BarReads{.open = 1, .high = 1, .low = 1, .close = 1}> {
    static constexpr const char* name = "Incr_fn_relative_vigor_index_6c9f08";
    static constexpr const char* params = "_6811_length=None";
    using Script::Script;
    double eval(const rt::BarRef& bar, rt::IntParam length);

    SmaState numerator_sum;
    SmaState denominator_sum;
    rt::FloatSeries close_open_average;
    rt::FloatSeries close_open;
    rt::FloatSeries high_low_average;
    rt::FloatSeries high_low;
};

// connors RSI = ((rsi(src, n_r) + rsi(streak, n_u)) + rank) / 3, defaults 3,
// 2 and 100. The streak counts consecutive rises up and falls down (0 on an
// unchanged src; a NaN or missing comparison counts as a fall). The rank is
// the percentage of the previous n_c one-bar rates of change that are lower
// than or equal to the current one; NaN before bar index n_c, for n_c < 1,
// and when the current rate is NaN.
struct Incr_fn_connors_rsi_91e451 : rt::Script<rt::BarReads{.bar_index = 1}> {
    static constexpr const char* name = "Incr_fn_connors_rsi_91e451";
    static constexpr const char* params =
        "_6779_src=..., _6780_rsi_length=None, _6781_up_down_length=None, _6782_roc_length=None";
    using Script::Script;
    double eval(const rt::BarRef& bar, double src_value, rt::IntParam rsi_length, rt::IntParam up_down_length,
                rt::IntParam roc_length);

    RsiRecord src_rsi;
    RsiRecord streak_rsi;
    rt::FloatSeries streak;
    rt::FloatSeries roc;
    // The streak history as the streak rule reads it: one copy for each of
    // its reads of the previous streak (p > 0, p + 1, p < 0, p − 1).
    std::array<rt::FloatSeries, 4> previous_streak;
    rt::FloatSeries src;
};

// aroon = ((n + o) × 100) / n for the offsets o (0 or negative) of the highest
// high and the lowest low over n + 1 bars, n default 14; the pair (up, down).
// First value on evaluation n + 1; n = 0 gives NaN (0 / 0).
struct Incr_fn_aroon_7db472 : rt::Script<rt::BarReads{.high = rt::all, .low = rt::all}> {
    static constexpr const char* name = "Incr_fn_aroon_7db472";
    static constexpr const char* params = "_6717_length=None";
    using Script::Script;
    std::tuple<double, double> eval(const rt::BarRef& bar, rt::IntParam length);

    ExtremumState high_scan;
    ExtremumState low_scan;
};

// balance of power = (close − open) / (high − low); a value from the first
// bar; high = low gives ±infinity, or NaN when close = open too.
struct Incr_fn_balance_of_power_937a36 : rt::Script<rt::BarReads{.open = 1, .high = 1, .low = 1, .close = 1}> {
    static constexpr const char* name = "Incr_fn_balance_of_power_937a36";
    static constexpr const char* params = "";
    using Script::Script;
    double eval(const rt::BarRef& bar);
};

}  // namespace vuzad::ind
