#pragma once
// Window extremes: the bar offset of the highest or lowest value of a series
// over the last `length` evaluations, and the value found there.
//
// Building blocks for composite indicators (each call site keeps its own
// ExtremumState; none of them refreshes the ScriptCtx or appends to a series):
//   rt::OptInt Incr_fn_highestbars_054f68::step(ExtremumState&, const rt::FloatSeries&, rt::OptInt length)
//   rt::OptInt Incr_fn_lowestbars_52a2e9::step(ExtremumState&, const rt::FloatSeries&, rt::OptInt length)
//       the negated offset (0 or negative) of the window's extreme, ties to the
//       oldest bar; na during the warm-up. No default: pass 14 yourself.
//   double extremum_value(const rt::FloatSeries&, rt::OptInt offset)
//       the value at a scan's reported offset; NaN while the scan gives na.
//   double highest_value(ExtremumState&, const rt::FloatSeries&, rt::OptInt length)
//   double lowest_value(ExtremumState&, const rt::FloatSeries&, rt::OptInt length)
//       one scan and the value at its offset: the highest (lowest) non-NaN
//       value of the window, NaN during the warm-up or for a NaN current value.
#include <cstdint>
#include <utility>

#include "runtime/ctx.hpp"
#include "runtime/params.hpp"
#include "runtime/series.hpp"

namespace vuzad::ind {

// The state of one scan call site: how many times it was called, whatever the
// value, the length or the result.
struct ExtremumState {
    rt::OptInt bars_seen = 0;
};

// The window value at a scan's result: NaN while the scan is warming up.
inline double extremum_value(const rt::FloatSeries& x, rt::OptInt offset) {
    return offset ? x.get(-*offset) : rt::na_float;
}

// highestbars: −(offset of the highest non-NaN value in the window); the
// current value seeds the search, so a NaN current value gives 0. Warm-up:
// na for the first length − 1 calls. Length ≤ 0: compares one bar back only.
struct Incr_fn_highestbars_054f68 : rt::Script<> {
    static constexpr const char* name = "Incr_fn_highestbars_054f68";
    static constexpr const char* params = "_6665_src=..., _6666_length=None";
    using Script::Script;
    static rt::OptInt step(ExtremumState& state, const rt::FloatSeries& x, rt::OptInt length);
    rt::OptInt eval(const rt::BarRef& bar, double src_value, rt::IntParam length);

    ExtremumState state;
    rt::FloatSeries src;
};

// lowestbars: highestbars with the lowest value; ties also to the oldest bar.
struct Incr_fn_lowestbars_52a2e9 : rt::Script<> {
    static constexpr const char* name = "Incr_fn_lowestbars_52a2e9";
    static constexpr const char* params = "_6668_src=..., _6669_length=None";
    using Script::Script;
    static rt::OptInt step(ExtremumState& state, const rt::FloatSeries& x, rt::OptInt length);
    rt::OptInt eval(const rt::BarRef& bar, double src_value, rt::IntParam length);

    ExtremumState state;
    rt::FloatSeries src;
};

// The window value of one scan.
inline double highest_value(ExtremumState& state, const rt::FloatSeries& x, rt::OptInt length) {
    return extremum_value(x, Incr_fn_highestbars_054f68::step(state, x, length));
}
inline double lowest_value(ExtremumState& state, const rt::FloatSeries& x, rt::OptInt length) {
    return extremum_value(x, Incr_fn_lowestbars_52a2e9::step(state, x, length));
}

// highest: src at the highestbars offset (default length 14); NaN during the
// warm-up and whenever the current value is NaN.
struct Incr_fn_highest_7a8c77 : rt::Script<> {
    static constexpr const char* name = "Incr_fn_highest_7a8c77";
    static constexpr const char* params = "_6671_src=..., _6672_length=None";
    using Script::Script;
    double eval(const rt::BarRef& bar, double src_value, rt::IntParam length);

    ExtremumState state;
    rt::FloatSeries src;
};

// lowest: src at the lowestbars offset (default length 14); NaN during the
// warm-up and whenever the current value is NaN.
struct Incr_fn_lowest_fb69c1 : rt::Script<> {
    static constexpr const char* name = "Incr_fn_lowest_fb69c1";
    static constexpr const char* params = "_6674_src=..., _6675_length=None";
    using Script::Script;
    double eval(const rt::BarRef& bar, double src_value, rt::IntParam length);

    ExtremumState state;
    rt::FloatSeries src;
};

}  // namespace vuzad::ind
