#include "indicators/basic/series.hpp"

#include <cmath>

namespace vuzad::ind {

namespace {

constexpr std::int64_t default_length = 14;

// One evaluation of a cross test. The three share their na rule: a NaN
// current value on either side leaves the question open. `crossed(a, b, a1,
// b1)` sees the current and previous values; comparisons with a NaN previous
// value are false.
template <class Sc, class Crossed>
rt::Bool3 cross_eval(Sc& sc, const rt::BarRef& bar, rt::FloatSeries& s1, rt::FloatSeries& s2, double v1,
                     double v2, Crossed crossed) {
    s1.push(v1);
    s2.push(v2);
    sc.advance_bar(bar);
    const double a = s1.get(0);
    const double b = s2.get(0);
    if (std::isnan(a) || std::isnan(b)) return rt::Bool3::Na;
    return rt::bool3(crossed(a, b, s1.get(1), s2.get(1)));
}

}  // namespace

double Incr_fn_accdist_00d72e::eval(const rt::BarRef& bar) {
    sc.advance_bar(bar);
    const double high = sc.high.get(0);
    const double low = sc.low.get(0);
    const double close = sc.close.get(0);
    const double m = ((close - low) - (high - close)) / (high - low);
    const double v = m * sc.volume.get(0);
    total = rt::nz(total) + rt::nz(v);
    return total;
}

double Incr_fn_cum_2800fd::eval(const rt::BarRef& bar, double src_value) {
    src.push(src_value);
    sc.advance_bar(bar);
    total = rt::nz(total) + src.get(0);
    return total;
}

double Incr_fn_change_8829cf::eval(const rt::BarRef& bar, double src_value) {
    src.push(src_value);
    sc.advance_bar(bar);
    return src.get(0) - src.get(1);
}

rt::OptInt Incr_fn_barssince_738b6b::eval(const rt::BarRef& bar, rt::Bool3 condition_value) {
    condition.push(condition_value);
    sc.advance_bar(bar);
    if (condition.get(0) == rt::Bool3::True) {
        count = 0;
    } else if (count) {
        count = *count + 1;
    }
    return count;
}

double Incr_fn_roc_35ada7::eval(const rt::BarRef& bar, double src_value, rt::IntParam length) {
    src.push(src_value);
    sc.advance_bar(bar);
    const rt::OptInt n = length.resolve(default_length);
    // The warm-up is na itself, whatever NaN the current value carries. A
    // negative length, taken as unsigned, always reaches past the history.
    if (!n || static_cast<std::uint64_t>(*n) >= src.size()) return rt::na_float;
    return rate_of_change(src, n);
}

rt::Bool3 Incr_fn_crossover_82ca90::eval(const rt::BarRef& bar, double source1_value, double source2_value) {
    return cross_eval(sc, bar, source1, source2, source1_value, source2_value,
                      [](double a, double b, double a1, double b1) { return a > b && b1 >= a1; });
}

rt::Bool3 Incr_fn_crossunder_5c6bf2::eval(const rt::BarRef& bar, double source1_value, double source2_value) {
    return cross_eval(sc, bar, source1, source2, source1_value, source2_value,
                      [](double a, double b, double a1, double b1) { return a < b && a1 >= b1; });
}

rt::Bool3 Incr_fn_cross_2e18b2::eval(const rt::BarRef& bar, double source1_value, double source2_value) {
    return cross_eval(sc, bar, source1, source2, source1_value, source2_value,
                      [](double a, double b, double a1, double b1) {
                          return (a > b && a1 < b1) || (a < b && a1 > b1);
                      });
}

}  // namespace vuzad::ind
