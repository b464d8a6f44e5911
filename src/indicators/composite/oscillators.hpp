#pragma once
// Moving-average oscillators: one series compared with an average of itself,
// two averages of it compared with each other, or the series against its own
// past. Every average is a call-site record of its own; lengths that are given
// enter the formulas unchecked.
#include <cstdint>
#include <utility>

#include "core/ctx.hpp"
#include "indicators/basic/averages.hpp"
#include "runtime/ctx.hpp"
#include "runtime/params.hpp"
#include "runtime/series.hpp"

namespace vuzad::ind {

// macd = ema(src, short) − ema(src, long), defaults 12 and 26 (the line only,
// no signal or histogram); first value once both averages are seeded (the
// 26th evaluation); NaN while either average is NaN.
struct Incr_fn_macd_4ec95a : rt::Script<> {
    static constexpr const char* name = "Incr_fn_macd_4ec95a";
    static constexpr const char* params = "_6799_src=..., _6800_short_length=None, _6801_long_length=None";
    using Script::Script;
    double eval(const rt::BarRef& bar, double src_value, rt::IntParam short_length, rt::IntParam long_length);

    EmaState short_average;
    EmaState long_average;
    rt::FloatSeries src;
};

// price oscillator = 100 × ((ema(src, short) − ema(src, long)) / ema(src, long)),
// defaults 12 and 26; warm-up as macd; a long average of 0 gives ±infinity
// (NaN when the difference is 0 too).
struct Incr_fn_price_oscillator_ee457b : rt::Script<> {
    static constexpr const char* name = "Incr_fn_price_oscillator_ee457b";
    static constexpr const char* params = "_6804_src=..., _6805_short_length=None, _6806_long_length=None";
    using Script::Script;
    double eval(const rt::BarRef& bar, double src_value, rt::IntParam short_length, rt::IntParam long_length);

    EmaState short_average;
    EmaState long_average;
    rt::FloatSeries src;
};

// absolute price oscillator = ema(src, shorter) − ema(src, longer) of the two
// lengths (defaults 12 and 26) put in order first, so their order does not
// matter; warm-up and na rule as macd.
struct Incr_fn_absolute_price_oscillator_63159c : rt::Script<> {
    static constexpr const char* name = "Incr_fn_absolute_price_oscillator_63159c";
    static constexpr const char* params = "_6882_src=..., _6883_fast_length=None, _6884_slow_length=None";
    using Script::Script;
    double eval(const rt::BarRef& bar, double src_value, rt::IntParam fast_length, rt::IntParam slow_length);

    EmaState shorter_average;
    EmaState longer_average;
    rt::FloatSeries src;
};

// awesome oscillator = d − d[1] with d = sma(src, fast) − sma(src, slow),
// fast 34 and slow 5 by default (the names are swapped: slow is the shorter);
// d is first a number on evaluation max(fast, slow), the result one later.
struct Incr_fn_awesome_oscillator_d8677b : rt::Script<> {
    static constexpr const char* name = "Incr_fn_awesome_oscillator_d8677b";
    static constexpr const char* params = "_6723_src=..., _6724_slow_length=None, _6725_fast_length=None";
    using Script::Script;
    double eval(const rt::BarRef& bar, double src_value, rt::IntParam slow_length, rt::IntParam fast_length);

    SmaState fast_average;
    SmaState slow_average;
    rt::FloatSeries difference;
    rt::FloatSeries src;
};

// detrended price oscillator, m = sma(close, n), n default 21, displaced by
// b = trunc(n / 2 + 1) bars (0 for a negative n): centered, close[b] − m;
// otherwise (the default, and na) close − m[b]. First value on evaluation n
// centered, n + b otherwise.
struct Incr_fn_detrended_price_oscillator_9df5db : rt::Script<rt::BarReads{.close = rt::all}> {
    static constexpr const char* name = "Incr_fn_detrended_price_oscillator_9df5db";
    static constexpr const char* params = "_6870_length=None, _6871_centered=None";
    using Script::Script;
    double eval(const rt::BarRef& bar, rt::IntParam length, rt::BoolParam centered);

    SmaState close_average;
    rt::FloatSeries average;
};

// bull/bear power = (high − e) − (low − e), e = ema(close, n), n default 13:
// high − low up to rounding, but NaN while e is NaN (its warm-up, or after a
// NaN close).
struct Incr_fn_bull_bear_power_fff87b : rt::Script<rt::BarReads{.high = 1, .low = 1, .close = rt::all}> {
    static constexpr const char* name = "Incr_fn_bull_bear_power_fff87b";
    static constexpr const char* params = "_6876_length=None";
    using Script::Script;
    double eval(const rt::BarRef& bar, rt::IntParam length);

    EmaState close_average;
    rt::FloatSeries bull_power;
    rt::FloatSeries bear_power;
};

// momentum = src − src[n], n default 10; NaN for the first n evaluations, and
// on every evaluation for a negative n.
struct Incr_fn_momentum_4672da : rt::Script<> {
    static constexpr const char* name = "Incr_fn_momentum_4672da";
    static constexpr const char* params = "_6905_src=..., _6906_length=None";
    using Script::Script;
    double eval(const rt::BarRef& bar, double src_value, rt::IntParam length);

    rt::FloatSeries src;
};

}  // namespace vuzad::ind
