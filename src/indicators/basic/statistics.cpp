#include "indicators/basic/statistics.hpp"

#include <cmath>
#include <limits>

namespace vuzad::ind {

namespace {

constexpr std::int64_t default_length = 14;

// The term of one deviation in the standard deviation's sum of squares. The
// script function this library compiles snaps tiny deviations to 0 and gives
// small-but-not-tiny ones, and na ones, the fixed value 15.
constexpr double unsettled_term = 15.0;

double deviation_term(double d) {
    const double magnitude = std::fabs(d);
    if (magnitude <= 1e-10) return 0.0;
    if (magnitude > 0.0001) return d;
    return unsettled_term;
}

// `acc + step` applied `count` times in sequence, each sum rounded exactly as
// the scalar loop rounds it, without running the loop: inside one binade of
// acc the increment cannot change once two consecutive steps in that binade
// agree (the rounding of `step` to the binade's spacing is then settled,
// ties included), so such runs are taken at once and only the steps around
// binade boundaries are made one by one. For acc ≥ 0 and step > 0.
double add_repeatedly(double acc, double step, std::uint64_t count) {
    double settled = -1.0;  // the last increment made inside one binade
    while (count > 0) {
        if (!std::isfinite(acc)) return acc;
        const double next = acc + step;
        --count;
        const bool same_binade = acc != 0.0 && std::ilogb(next) == std::ilogb(acc);
        const double made = next - acc;  // exact inside one binade
        acc = next;
        if (!same_binade) {
            settled = -1.0;
            continue;
        }
        if (made == 0.0) return acc;  // the sum no longer moves
        if (made == settled) {
            // Every sum reached stays below the binade's top with a margin of
            // two steps, so each is acc + made, exactly.
            const double top = std::ldexp(1.0, std::ilogb(acc) + 1);
            const double room = std::floor((top - acc - step) / made) - 2.0;
            if (room >= 1.0) {
                const std::uint64_t run = room < static_cast<double>(count) ? static_cast<std::uint64_t>(room) : count;
                acc = acc + static_cast<double>(run) * made;
                count -= run;
            }
        }
        settled = made;
    }
    return acc;
}

// n − 1 as the script computes it, for every n.
double length_minus_one(std::int64_t n) {
    return n > std::numeric_limits<std::int64_t>::min() ? static_cast<double>(n - 1) : static_cast<double>(n) - 1.0;
}

}  // namespace

// ---- dev ----

std::pair<double, double> Incr_fn_dev_ab5111::step(SmaState& mean, const rt::FloatSeries& x, rt::OptInt length) {
    const double m = mean.sma(x, length);
    // A window the history does not hold meets a NaN, and a NaN term keeps
    // the sum NaN.
    if (!rt::window_held(x, length)) return {rt::na_float, m};
    const std::int64_t n = *length;
    double acc = 0.0;
    for (std::int64_t j = 0; j < n && !std::isnan(acc); ++j) acc = acc + std::fabs(x.get(j) - m);
    return {acc / static_cast<double>(n), m};
}

double Incr_fn_dev_ab5111::eval(const rt::BarRef& bar, double src_value, rt::IntParam length) {
    src.push(src_value);
    sc.advance_bar(bar);
    return step(mean, src, length.resolve(default_length)).first;
}

// ---- tr ----

double Incr_fn_tr_658b6c::eval(const rt::BarRef& bar, rt::BoolParam handle_na) {
    sc.advance_bar(bar);
    return true_range(sc.high, sc.low, sc.close, handle_na.resolve(true) == rt::Bool3::True);
}

// ---- atr ----

double Incr_fn_atr_ffd7a8::eval(const rt::BarRef& bar, rt::IntParam length) {
    sc.advance_bar(bar);
    return step(smoothing, tr, length.resolve(default_length), sc.high, sc.low, sc.close);
}

// ---- rsi ----

namespace {

// The part of a move in one direction: the move when it is ≥ 0, else 0.
double one_way(double move) {
    if (std::isnan(move)) return rt::na_float;
    return move >= 0.0 ? move : 0.0;
}

}  // namespace

double RsiRecord::step(const rt::FloatSeries& x, rt::OptInt n) {
    up.carry_forward();
    down.carry_forward();
    up.set(one_way(x.get(0) - x.get(1)));
    const double ru = up_smoothing.rma(up, n);
    down.set(one_way(x.get(1) - x.get(0)));
    const double rd = down_smoothing.rma(down, n);
    return strength_index(ru, rd);
}

double Incr_fn_rsi_d030be::eval(const rt::BarRef& bar, double src_value, rt::IntParam length) {
    src.push(src_value);
    sc.advance_bar(bar);
    return rsi.step(src, length.resolve(default_length));
}

// ---- cci ----

double Incr_fn_cci_9e5fac::eval(const rt::BarRef& bar, double src_value, rt::IntParam length) {
    src.push(src_value);
    sc.advance_bar(bar);
    const rt::OptInt n = length.resolve(default_length);
    const double m = mean.sma(src, n);
    const double dev = Incr_fn_dev_ab5111::step(deviation_mean, src, n).first;
    return (src.get(0) - m) / (0.015 * dev);
}

// ---- stdev ----

double Incr_fn_stdev_f596bf::step(SmaState& mean, const rt::FloatSeries& x, rt::OptInt length,
                                  rt::BoolParam biased) {
    const double m = mean.sma(x, length);
    if (!length) return rt::na_float;
    const std::int64_t n = *length;
    auto add_term = [&](double acc, std::int64_t j) {
        const double t = deviation_term(x.get(j) - m);
        return acc + t * t;
    };
    double acc = 0.0;
    // Rounds of the script loop whose offset the history does not hold; each
    // adds 15².
    std::uint64_t unheld = 0;
    if (n >= 1) {
        const auto held = static_cast<std::int64_t>(x.size());
        const std::int64_t last = n < held ? n : held;
        for (std::int64_t j = 0; j < last; ++j) acc = add_term(acc, j);
        unheld = static_cast<std::uint64_t>(n - last);
    } else {
        // The loop runs from 0 down to n − 1: the current value, then 1 − n
        // offsets in the future.
        acc = add_term(acc, 0);
        unheld = std::uint64_t{1} - static_cast<std::uint64_t>(n);
    }
    acc = add_repeatedly(acc, unsettled_term * unsettled_term, unheld);
    const double divisor = biased.resolve(true) == rt::Bool3::True ? static_cast<double>(n) : length_minus_one(n);
    return std::sqrt(acc / divisor);
}

double Incr_fn_stdev_f596bf::eval(const rt::BarRef& bar, double src_value, rt::IntParam length,
                                  rt::BoolParam biased) {
    src.push(src_value);
    sc.advance_bar(bar);
    return step(mean, src, length.resolve(default_length), biased);
}

}  // namespace vuzad::ind
