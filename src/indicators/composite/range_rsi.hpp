#pragma once
// Range and RSI oscillators: a value placed within the range of a recent
// window, or RSI values combined. Every call site of a scan, an RSI or an
// average keeps its own record; call sites that read the history of the same
// value read one series of it. Zero ranges are not tested: they give
// ±infinity, or NaN for 0 / 0.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <vector>

#include "indicators/basic/averages.hpp"
#include "indicators/basic/series.hpp"
#include "indicators/basic/statistics.hpp"
#include "indicators/basic/weighted.hpp"
#include "indicators/basic/windows.hpp"
#include "market/ctx.hpp"
#include "runtime/ctx.hpp"
#include "runtime/params.hpp"
#include "runtime/series.hpp"

namespace vuzad::ind {

// williams %R = (100 × (src − hh)) / (hh − ll), hh and ll the highest high and
// lowest low over n; first value on evaluation n (the scans
// count calls).
struct Incr_fn_williams_pct_r_73e9b8 : rt::Script<rt::BarReads{.high = rt::all, .low = rt::all}> {
    static constexpr const char* name = "Incr_fn_williams_pct_r_73e9b8";
    static constexpr std::array params{
        rt::series_input("_6858_src", "the value placed in the range, usually the close"),
        rt::int_option("_6859_length", 14, rt::length_meaning),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes =
            "`100 * (src - hh) / (hh - ll)`, hh and ll the highest high and lowest low of the last `length` "
            "bars (from -100 to 0 for src = close).",
        .warmup = "first value on bar `length`",
        .na = "no zero test: hh = ll gives an infinity or NaN",
        .missing =
            "NaN on a bar with a NaN close; for the next `length` - 1 bars the window's extremes skip the NaN "
            "bar",
    };
    using Script::Script;

    double eval(const rt::BarRef& bar, double src_value, rt::OptInt n) {
        src.push(src_value);
        sc.advance_bar(bar);
        const double hh = highest_value(highest_high, sc.high, n);
        const double ll = lowest_value(lowest_low, sc.low, n);
        return (100.0 * (rt::get<0>(src) - hh)) / (hh - ll);
    }

    ExtremumState highest_high;
    ExtremumState lowest_low;
    // Read on this evaluation only.
    rt::Recent<double, 1> src;
};

// stochastic RSI: r = rsi(src, n_r); stoch = (100 × (r − lowest(r, n_s))) /
// (highest(r, n_s) − lowest(r, n_s)); k = sma(stoch, n_k), d = sma(k, n_d);
// the pair (k, d). k is valid once the RSI is, n_s
// scans have run and n_k valid stochastic values exist; a flat RSI window
// gives NaN.
struct Incr_fn_stochastic_rsi_1581f9 : rt::Script<> {
    static constexpr const char* name = "Incr_fn_stochastic_rsi_1581f9";
    static constexpr std::array params{
        rt::series_input("_6820_src", rt::source_meaning),
        rt::int_option("_6821_stoch_length", 14, "the window of the stochastic"),
        rt::int_option("_6822_rsi_length", 14, "the RSI length"),
        rt::int_option("_6823_k", 3, "the smoothing of k"),
        rt::int_option("_6824_d", 3, "the smoothing of d"),
    };
    static constexpr std::array results{"k", "d"};
    static constexpr rt::About about{
        .computes =
            "`k = sma(100 * (r - lowest(r, stoch_length)) / (highest(r, stoch_length) - lowest(r, "
            "stoch_length)), k)` with `r = rsi(src, rsi_length)`, and `d = sma(k, d)`.",
        .warmup = "first k on bar 18 and first d on bar 20 with the defaults",
        .na = "a flat RSI window (a steadily rising series, for one) gives NaN",
        .missing =
            "the RSI is NaN on the NaN bar, which the stochastic's window skips and the two smoothing SMAs "
            "count as 0 (so k drops at once), and its restart from the seeds (the RMA's rule) keeps later "
            "values off by an amount that shrinks from bar to bar",
    };
    using Script::Script;

    std::tuple<double, double> eval(const rt::BarRef& bar, double src_value, rt::OptInt n_s, rt::OptInt rsi_length,
                                    rt::OptInt k, rt::OptInt d) {
        src.push(src_value);
        sc.advance_bar(bar);
        stoch.carry_forward();
        rsi.carry_forward();
        k_line.carry_forward();
        const double r = rsi_record.step(src, rsi_length);
        rsi.set(r);
        // The formula scans for the lowest RSI twice, at two call sites that
        // see the same values with the same length and count their calls
        // alike: one scan gives both results.
        const double lo = lowest_value(lowest_rsi, rsi, n_s);
        const double hi = highest_value(highest_rsi, rsi, n_s);
        stoch.set((100.0 * (r - lo)) / (hi - lo));
        const double k_value = k_average.sma(stoch, k);
        k_line.set(k_value);
        return {k_value, d_average.sma(k_line, d)};
    }

    RsiRecord rsi_record;
    SmaState k_average;
    ExtremumState lowest_rsi;
    ExtremumState highest_rsi;
    SmaState d_average;
    rt::FloatSeries stoch;
    rt::FloatSeries rsi;
    rt::FloatSeries k_line;
    rt::FloatSeries src;
};

// ultimate oscillator = (100 × ((4 a_f + 2 a_m) + a_l)) / 7, each a = Σbp /
// Σtr over its length, with bp = close − min(low,
// close[1]) and tr = max(high, close[1]) − min(low, close[1]); bp and tr are
// NaN on the first evaluation, so the first value comes on evaluation
// max(lengths) + 1.
struct Incr_fn_ultimate_oscillator_78eef6 : rt::Script<rt::BarReads{.high = 1, .low = 1, .close = 2}> {
    static constexpr const char* name = "Incr_fn_ultimate_oscillator_78eef6";
    static constexpr std::array params{
        rt::int_option("_6833_fast_length", 7, "the short window"),
        rt::int_option("_6834_medium_length", 14, "the middle window"),
        rt::int_option("_6835_slow_length", 28, "the long window"),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes =
            "`100 * (4 a_fast + 2 a_medium + a_slow) / 7`, each `a = sum(bp) / sum(tr)` over its length, bp = "
            "close - min(low, close[1]), tr = max(high, close[1]) - min(low, close[1]).",
        .warmup = "first value on bar max(lengths) + 1",
        .na = "no zero test on a true-range sum",
        .missing =
            "a bar with NaN prices and the bar after it change the terms of the sums, which count a NaN as 0, "
            "so the values are off for `slow_length` + 1 bars and then as without the gap",
    };
    using Script::Script;

    // One averaging call site: its windowed sums of the buying pressure and
    // the true range. The three call sites average the same two values, so
    // they read one history of each.
    struct Average {
        SmaState bp_sum;
        SmaState tr_sum;

        // Σbp / Σtr over the last n evaluations of this call site.
        double step(const rt::FloatSeries& pressure, const rt::FloatSeries& range, rt::OptInt n) {
            const double bp_total = bp_sum.window_sum(pressure, n);
            const double tr_total = tr_sum.window_sum(range, n);
            return bp_total / tr_total;
        }
    };

    double eval(const rt::BarRef& bar, rt::OptInt fast_length, rt::OptInt medium_length, rt::OptInt slow_length) {
        sc.advance_bar(bar);
        const double prev_close = rt::get<1>(sc.close);
        const double low_side = rt::na_min(rt::get<0>(sc.low), prev_close);
        const double high_side = rt::na_max(rt::get<0>(sc.high), prev_close);
        bp.push(rt::get<0>(sc.close) - low_side);
        tr.push(high_side - low_side);
        const double a_f = fast.step(bp, tr, fast_length);
        const double a_m = medium.step(bp, tr, medium_length);
        const double a_l = slow.step(bp, tr, slow_length);
        return (100.0 * ((4.0 * a_f + 2.0 * a_m) + a_l)) / 7.0;
    }

    Average fast;
    Average medium;
    Average slow;
    rt::FloatSeries bp;
    rt::FloatSeries tr;
};

// relative vigor index = Σswma(close − open) / Σswma(high − low) over n
// (no signal line); first value on evaluation n + 3, as the
// symmetric averages start on the fourth.
struct Incr_fn_relative_vigor_index_6c9f08 : rt::Script<rt::BarReads{.open = 1, .high = 1, .low = 1, .close = 1}> {
    static constexpr const char* name = "Incr_fn_relative_vigor_index_6c9f08";
    static constexpr std::array params{
        rt::int_option("_6811_length", 14, rt::length_meaning),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes = "`sum(swma(close - open), length) / sum(swma(high - low), length)` (no signal line).",
        .warmup = "first value on bar `length` + 3",
        .na = "no zero test on the denominator",
        .missing =
            "a bar with NaN prices makes the four-bar weighted terms NaN for 4 bars, which both sums count as "
            "0 for `length` bars, so the values are off for `length` + 3 bars",
    };
    using Script::Script;

    double eval(const rt::BarRef& bar, rt::OptInt n) {
        sc.advance_bar(bar);
        close_open_average.carry_forward();
        close_open.carry_forward();
        high_low_average.carry_forward();
        high_low.carry_forward();
        close_open.set(rt::get<0>(sc.close) - rt::get<0>(sc.open));
        close_open_average.set(Incr_fn_swma_21760e::step(close_open));
        const double num = numerator_sum.window_sum(close_open_average, n);
        high_low.set(rt::get<0>(sc.high) - rt::get<0>(sc.low));
        high_low_average.set(Incr_fn_swma_21760e::step(high_low));
        const double den = denominator_sum.window_sum(high_low_average, n);
        return num / den;
    }

    SmaState numerator_sum;
    SmaState denominator_sum;
    rt::FloatSeries close_open_average;
    rt::FloatSeries close_open;
    rt::FloatSeries high_low_average;
    rt::FloatSeries high_low;
};

namespace detail {

// How many elements of the ascending a[0, n) are lower than v (`OrEqual`
// false) or lower than or equal to it (true), v not NaN (a NaN gives a count
// nobody reads). An eight-way search: seven pivots compared at once, whose
// loads do not wait on each other, narrow the range to an eighth, and the
// last few elements are counted outright; no comparison is a branch, since
// where a value falls among the others is as good as random, and a binary
// search would wait on one load per halving.
template <bool OrEqual>
std::size_t sorted_count(const double* a, std::size_t n, double v) noexcept {
    const auto counts = [v](double e) { return static_cast<std::size_t>(OrEqual ? e <= v : e < v); };
    std::size_t low = 0;
    while (n > 16) {
        const std::size_t step = n / 8;
        std::size_t below = 0;
        for (std::size_t i = 1; i < 8; ++i) below += counts(a[low + i * step - 1]);
        // Pivot `below` counts and the next one does not: the count lies
        // within the step between them, or past the last pivot.
        low += below * step;
        n = below == 7 ? n - 7 * step : step - 1;
    }
    std::size_t tail = 0;
    for (std::size_t i = 0; i < n; ++i) tail += counts(a[low + i]);
    return low + tail;
}

// The non-NaN values among the previous n of one series, in ascending order,
// so that a count of those at or below a value is a search of a few steps
// (sorted_count) instead of a rescan. The
// count is exact in any order, so it is the count a rescan makes; −0 and +0
// are equivalent here as they compare equal there, and a NaN, which no
// comparison counts, is left out. Moving the window on by one value, the
// value that leaves and the one that enters are a removal and an insertion
// in one shift of the values between their places. The place of the one
// that enters, the value last counted, is that count; the place of the one
// that leaves and the count of the current value are searched for on the
// values before the move, which do not wait on each other, and the count is
// then corrected for the two.
// Only the ordered values are kept (at most n); those entering and leaving
// are read from the series, whose elements never change once a later one
// follows.
//
// The values answer for the series and the length they were built for, when
// the series has grown by exactly one element since; anything else (the
// first call, another length, a call that gave no rank, a series that grew
// by more or less than one element) rebuilds them from the series.
class RankWindow {
public:
    // Moves the window to the previous n values of x (as far as the history
    // holds them), n ≥ 1, and gives how many of them are lower than or equal
    // to the current value (nothing to read when that is NaN).
    std::size_t move_and_count(const rt::FloatSeries& x, std::int64_t n) {
        const std::size_t size = x.size();
        const bool follows = series_ == &x && length_ == n && size == size_ + 1;
        series_ = &x;
        length_ = n;
        size_ = size;
        const double current = x.get(0);
        // n + 1 cannot overflow: the caller's n is at most a bar index.
        if (!follows || !step(x.get(1), x.get(n + 1), current)) {
            rebuild(x, n);
            count_ = sorted_count<true>(sorted_.data(), sorted_.size(), current);
        }
        counted_ = !std::isnan(current);
        return count_;
    }

private:
    void rebuild(const rt::FloatSeries& x, std::int64_t n) {
        const rt::Window<double> w = x.latest(n + 1);
        sorted_.clear();
        for (std::int64_t k = 1; k < w.size(); ++k) {
            if (!std::isnan(w[k])) sorted_.push_back(w[k]);
        }
        std::sort(sorted_.begin(), sorted_.end());
    }
    // The previous value enters and the one n + 1 back leaves (NaN when the
    // history does not reach it), and `current` is counted. False, with
    // nothing changed, when the leaving value is not among those kept, which
    // a window moved on correctly never meets.
    bool step(double entering, double leaving, double current) {
        const bool enters = !std::isnan(entering);
        const bool leaves = !std::isnan(leaving);
        double* const values = sorted_.data();
        const std::size_t from = sorted_count<false>(values, sorted_.size(), leaving);
        const std::size_t at_or_below = sorted_count<true>(values, sorted_.size(), current);
        if (leaves && (from == sorted_.size() || values[from] != leaving)) return false;
        // The entering value was the current one of the last call, counted
        // on these same values.
        const std::size_t to = !enters ? 0 : counted_ ? count_ : sorted_count<true>(values, sorted_.size(), entering);
        count_ = at_or_below - static_cast<std::size_t>(leaves && leaving <= current) +
                 static_cast<std::size_t>(enters && entering <= current);
        if (!leaves) {
            if (enters) sorted_.insert(sorted_.begin() + static_cast<std::ptrdiff_t>(to), entering);
        } else if (!enters) {
            sorted_.erase(sorted_.begin() + static_cast<std::ptrdiff_t>(from));
        } else if (to > from) {
            // One shift of the values between the two places, instead of an
            // erase and an insert that would each move a whole tail.
            std::copy(values + from + 1, values + to, values + from);
            values[to - 1] = entering;
        } else {
            std::copy_backward(values + to, values + from, values + from + 1);
            values[to] = entering;
        }
        return true;
    }

    const rt::FloatSeries* series_ = nullptr;
    std::size_t size_ = 0;  // the series' length when last moved on
    std::int64_t length_ = 0;
    std::vector<double> sorted_;
    // The count of the last call, on the values as they are now, and
    // whether that call's value was one (not NaN).
    std::size_t count_ = 0;
    bool counted_ = false;
};

// Windows shorter than this are counted by a rescan, whose comparisons run
// without a branch and cost less than the order's upkeep.
inline constexpr std::int64_t rank_rescan_below = 64;

// The share, in percent, of the previous n values of x that are lower than or
// equal to the current one. There is no rank of an empty window (n < 1), of
// an na current value, or before the n-th bar of the data; previous values
// that are na or past the object's history count as not lower.
inline double percent_rank(RankWindow& window, const rt::FloatSeries& x, rt::OptInt n, rt::OptInt bar_index) {
    if (!n || *n < 1 || !bar_index || *bar_index < *n) return rt::na_float;
    const double current = rt::get<0>(x);
    std::int64_t count = 0;
    if (*n < rank_rescan_below) {
        if (std::isnan(current)) return rt::na_float;
        // The current value and the previous n, as far as the history holds
        // them. Each comparison adds 0 or 1 (a NaN compares false).
        const rt::Window<double> w = x.latest(*n + 1);
        for (std::int64_t k = 1; k < w.size(); ++k) count += w[k] <= current ? 1 : 0;
    } else {
        // The window moves on at a NaN current value too, so that the next
        // rank need not rebuild it.
        count = static_cast<std::int64_t>(window.move_and_count(x, *n));
        if (std::isnan(current)) return rt::na_float;
    }
    return (100.0 * static_cast<double>(count)) / static_cast<double>(*n);
}

// The streak rule of the Connors RSI: the count of consecutive rises (up) or
// falls (down), 0 when src did not change, from the previous streak (na
// before the first).
inline double next_streak(const rt::FloatSeries& src, double previous) {
    const double x = rt::get<0>(src);
    const double x1 = rt::get<1>(src);
    if (x == x1) return 0.0;
    if (x1 < x) return previous > 0.0 ? previous + 1.0 : 1.0;
    return previous < 0.0 ? previous - 1.0 : -1.0;
}

}  // namespace detail

// connors RSI = ((rsi(src, n_r) + rsi(streak, n_u)) + rank) / 3. The
// streak counts consecutive rises up and falls down (0 on an
// unchanged src; a NaN or missing comparison counts as a fall). The rank is
// the percentage of the previous n_c one-bar rates of change that are lower
// than or equal to the current one; NaN before bar index n_c, for n_c < 1,
// and when the current rate is NaN.
struct Incr_fn_connors_rsi_91e451 : rt::Script<rt::BarReads{.bar_index = 1}> {
    static constexpr const char* name = "Incr_fn_connors_rsi_91e451";
    static constexpr std::array params{
        rt::series_input("_6779_src", rt::source_meaning),
        rt::int_option("_6780_rsi_length", 3, "the RSI length of src"),
        rt::int_option("_6781_up_down_length", 2, "the RSI length of the streak"),
        rt::int_option("_6782_roc_length", 100, "the bars ranked"),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes =
            "`(rsi(src, rsi_length) + rsi(streak, up_down_length) + rank) / 3`: the streak counts consecutive "
            "rises (up) and falls (down); the rank is the percentage of the previous `roc_length` one-bar "
            "changes that are at or below the current one.",
        .warmup = "first value on bar `roc_length` + 1 (101 with the defaults)",
        .na = "NaN before bar index `roc_length`, for `roc_length` < 1 and when the current change is NaN",
        .missing =
            "NaN on the NaN bar and the bar after it (whose changes are NaN); the rank's window holds those "
            "changes for `roc_length` bars and the two RSIs restart from their seeds (the RMA's rule), so the "
            "values are off for about `roc_length` bars",
    };
    using Script::Script;

    double eval(const rt::BarRef& bar, double src_value, rt::OptInt rsi_length, rt::OptInt up_down_length,
                rt::OptInt roc_length) {
        src.push(src_value);
        sc.advance_bar(bar);
        streak.carry_forward();
        roc.carry_forward();
        const double a = src_rsi.step(src, rsi_length);
        const double s = detail::next_streak(src, rt::get<1>(streak));
        streak.set(s);
        const double b = streak_rsi.step(streak, up_down_length);
        roc.set(rate_of_change(src, 1));
        const double c = detail::percent_rank(roc_rank, roc, roc_length, rt::get<0>(sc.bar_index));
        return ((a + b) + c) / 3.0;
    }

    RsiRecord src_rsi;
    RsiRecord streak_rsi;
    // The streak, whose history the streak rule reads one evaluation back
    // (each of its four reads of the previous streak sees this same value:
    // every read's own history would be a copy of this one).
    rt::FloatSeries streak;
    rt::FloatSeries roc;
    rt::FloatSeries src;
    // The order of the rank's window, beside the history it is read from.
    detail::RankWindow roc_rank;
};

namespace detail {

// Script integer arithmetic for lengths near the 64-bit limit: wraps around
// instead of overflowing.
inline std::int64_t wrapping_add(std::int64_t a, std::int64_t b) noexcept {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

inline std::int64_t wrapping_mul(std::int64_t a, std::int64_t b) noexcept {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}

}  // namespace detail

// aroon = ((n + o) × 100) / n for the offsets o (0 or negative) of the highest
// high and the lowest low over n + 1 bars; the pair (up, down).
// First value on evaluation n + 1; n = 0 gives NaN (0 / 0).
struct Incr_fn_aroon_7db472 : rt::Script<rt::BarReads{.high = rt::all, .low = rt::all}> {
    static constexpr const char* name = "Incr_fn_aroon_7db472";
    static constexpr std::array params{
        rt::int_option("_6717_length", 14, rt::length_meaning),
    };
    static constexpr std::array results{"up", "down"};
    static constexpr rt::About about{
        .computes =
            "`100 * (length - k) / length`, k the bars since the highest high (up) and since the lowest low "
            "(down) of the last `length` + 1 bars.",
        .warmup = "first values on bar `length` + 1",
        .na = "length 0 gives NaN",
        .missing =
            "a bar with NaN prices gives 100 for both lines on that bar (a NaN current value is offset 0) and "
            "is skipped by both windows while it is among the last `length` + 1 bars",
    };
    using Script::Script;

    std::tuple<double, double> eval(const rt::BarRef& bar, rt::OptInt n) {
        sc.advance_bar(bar);
        const rt::OptInt window = n ? rt::OptInt(detail::wrapping_add(*n, 1)) : std::nullopt;
        const rt::OptInt o_up = Incr_fn_highestbars_054f68::step(high_scan, sc.high, window);
        const rt::OptInt o_down = Incr_fn_lowestbars_52a2e9::step(low_scan, sc.low, window);
        const auto line = [&](rt::OptInt offset) {
            if (!offset || !n) return rt::na_float;
            return static_cast<double>(detail::wrapping_mul(detail::wrapping_add(*n, *offset), 100)) /
                   static_cast<double>(*n);
        };
        return {line(o_up), line(o_down)};
    }

    ExtremumState high_scan;
    ExtremumState low_scan;
};

// balance of power = (close − open) / (high − low); a value from the first
// bar; high = low gives ±infinity, or NaN when close = open too.
struct Incr_fn_balance_of_power_937a36 : rt::Script<rt::BarReads{.open = 1, .high = 1, .low = 1, .close = 1}> {
    static constexpr const char* name = "Incr_fn_balance_of_power_937a36";
    static constexpr std::array<rt::ParamDecl, 0> params{};
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes = "`(close - open) / (high - low)` of the bar.",
        .warmup = "a value from the first bar",
        .na = "high = low gives an infinity, or NaN when close = open too",
        .missing = "NaN on a bar with a NaN price; other bars are unaffected",
    };
    using Script::Script;

    double eval(const rt::BarRef& bar) {
        sc.advance_bar(bar);
        return (rt::get<0>(sc.close) - rt::get<0>(sc.open)) / (rt::get<0>(sc.high) - rt::get<0>(sc.low));
    }
};

}  // namespace vuzad::ind
