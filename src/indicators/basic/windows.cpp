#include "indicators/basic/windows.hpp"

#include <cmath>
#include <functional>

namespace vuzad::ind {

namespace {

constexpr std::int64_t default_length = 14;

// One rescan of the window per call; `better(v, extreme)` is ≥ for the highest
// and ≤ for the lowest, so that among equal extremes the oldest bar wins.
// Offsets the series does not hold are never visited, which also bounds the
// work for lengths far beyond the history.
template <class Better>
rt::OptInt scan_extremum(ExtremumState& state, const rt::FloatSeries& x, rt::OptInt length, Better better) {
    if (state.bars_seen) state.bars_seen = *state.bars_seen + 1;
    // An na length has no warm-up and no window: the current value stands.
    if (!length) return 0;
    const std::int64_t n = *length;
    if (state.bars_seen && *state.bars_seen < n) return std::nullopt;
    if (n == 1) return 0;

    const auto held = static_cast<std::int64_t>(x.size());
    double extreme = x.get(0);
    std::int64_t best = 0;
    auto visit = [&](std::int64_t k) {
        if (k >= held) return;
        const double v = x.get(k);
        if (std::isnan(v)) return;
        if (better(v, extreme)) {
            extreme = v;
            best = k;
        }
    };
    if (n >= 2) {
        const std::int64_t last = n - 1 < held - 1 ? n - 1 : held - 1;
        for (std::int64_t k = 1; k <= last; ++k) visit(k);
    } else {
        // The script loop runs downward toward n − 1: one bar back, then the
        // current bar; every negative offset lies in the future.
        visit(1);
        visit(0);
    }
    return -best;
}

}  // namespace

rt::OptInt Incr_fn_highestbars_054f68::step(ExtremumState& state, const rt::FloatSeries& x, rt::OptInt length) {
    return scan_extremum(state, x, length, std::greater_equal<double>{});
}

rt::OptInt Incr_fn_lowestbars_52a2e9::step(ExtremumState& state, const rt::FloatSeries& x, rt::OptInt length) {
    return scan_extremum(state, x, length, std::less_equal<double>{});
}

rt::OptInt Incr_fn_highestbars_054f68::eval(const rt::BarRef& bar, double src_value, rt::IntParam length) {
    src.push(src_value);
    sc.advance_bar(bar);
    return step(state, src, length.resolve(default_length));
}

rt::OptInt Incr_fn_lowestbars_52a2e9::eval(const rt::BarRef& bar, double src_value, rt::IntParam length) {
    src.push(src_value);
    sc.advance_bar(bar);
    return step(state, src, length.resolve(default_length));
}

double Incr_fn_highest_7a8c77::eval(const rt::BarRef& bar, double src_value, rt::IntParam length) {
    src.push(src_value);
    sc.advance_bar(bar);
    return highest_value(state, src, length.resolve(default_length));
}

double Incr_fn_lowest_fb69c1::eval(const rt::BarRef& bar, double src_value, rt::IntParam length) {
    src.push(src_value);
    sc.advance_bar(bar);
    return lowest_value(state, src, length.resolve(default_length));
}

}  // namespace vuzad::ind
