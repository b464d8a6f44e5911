#pragma once
// Small script operations that several composite families apply to their own
// series: the rate of change of the rate-of-change built-in, the four-value
// symmetric average of the swma built-in, and the na-propagating minimum and
// maximum of script arithmetic.
#include <cmath>
#include <cstdint>

#include "runtime/series.hpp"

namespace vuzad::ind {

// (100 × (x − x[r])) / x[r]: the difference is scaled first, then divided.
// NaN when x[r] is NaN or past the history (a negative r reaches past it);
// no zero test on x[r].
inline double rate_of_change(const rt::FloatSeries& x, rt::OptInt r) {
    const double back = r ? x.get(*r) : rt::na_float;
    return (100.0 * (x.get(0) - back)) / back;
}

// ((x[3] / 6 + (x[2] + x[2]) / 6) + (x[1] + x[1]) / 6) + x[0] / 6, in this
// order; NaN while fewer than four values exist or one of them is NaN.
inline double symmetric_average(const rt::FloatSeries& x) {
    const double x0 = x.get(0);
    const double x1 = x.get(1);
    const double x2 = x.get(2);
    const double x3 = x.get(3);
    return ((x3 / 6.0 + (x2 + x2) / 6.0) + (x1 + x1) / 6.0) + x0 / 6.0;
}

// Script minimum and maximum: na when either side is na, never the other side.
inline double na_min(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return rt::na_float;
    return a <= b ? a : b;
}

inline double na_max(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return rt::na_float;
    return a >= b ? a : b;
}

}  // namespace vuzad::ind
