#pragma once
// Simple, exponential and running averages: the two call-site records every
// average and running sum of the library embeds, their four operations, and
// the five classes built directly on them.
//
// A record belongs to one call site. Each operation is applied once per
// evaluation on which the call site is reached, after the caller has appended
// this evaluation's input to the series x; it reads x, updates only its
// record and returns the value. All of them are constant time: no window is
// ever rescanned.
#include <array>
#include <cmath>
#include <cstdint>

#include "market/ctx.hpp"
#include "runtime/ctx.hpp"
#include "runtime/params.hpp"
#include "runtime/series.hpp"

namespace vuzad::ind {

// One call site of a simple average or a windowed sum. The averages read
// their input x, a series or anything with its `get(k)`, at offsets 0 and n.
struct SmaState {
    // Evaluations whose input x[0] was not NaN, since the record was created
    // (a script int that never becomes na).
    std::int64_t valid_count = 0;
    // Running sum of nz(x) over the last n evaluations; NaN for good once it
    // has become NaN (only infinities of both signs get it there).
    double sum = 0.0;

    // The mean of the last n inputs, NaN counted as 0 and the divisor kept at
    // n; NaN until n valid inputs have been seen. The sum is never rebuilt:
    // a changed length drops whatever lies n back now.
    template <class X>
    double sma(const X& x, rt::OptInt n) {
        if (!advance(x, n)) return rt::na_float;
        return sum / rt::to_float(n);
    }

    // The sum of the last n inputs, with the warm-up and NaN rules of `sma`.
    template <class X>
    double window_sum(const X& x, rt::OptInt n) {
        if (!advance(x, n)) return rt::na_float;
        return sum;
    }

private:
    // Adds the current input, drops the one n back; false during the warm-up
    // (an na length compares as na and so ends no warm-up and starts none).
    template <class X>
    [[gnu::always_inline]] bool advance(const X& x, rt::OptInt n) {
        const double current = x.get(0);
        if (!std::isnan(current)) ++valid_count;
        sum = sum + rt::nz(current);
        sum = sum - rt::nz(n ? x.get(*n) : rt::na_float);
        return !(n && valid_count < *n);
    }
};

// One call site of an exponential or running average.
struct EmaState {
    // Evaluations of this call site, the current one included (never na).
    std::int64_t bars_seen = 0;
    // The simple average that starts, and after a NaN restarts, the recursion;
    // it advances only on evaluations that use it.
    SmaState seed;
    // The previous evaluation's result.
    double prev = rt::na_float;

    // Smoothing factor 2 / (n + 1).
    template <class X>
    double ema(const X& x, rt::OptInt n) {
        return smooth(x, n, 2.0 / (rt::to_float(n) + 1.0));
    }
    // Smoothing factor 1 / n.
    template <class X>
    double rma(const X& x, rt::OptInt n) {
        return smooth(x, n, 1.0 / rt::to_float(n));
    }

private:
    // Seeded by the simple average on evaluation n (and again after any NaN
    // result), recursive from then on. An na length keeps taking the seed,
    // which gives NaN.
    // Inlined into each caller's loop: the recursion is a few arithmetic
    // operations, less work than a call. The seed is marked unlikely: it is
    // taken on the first n evaluations and after a NaN only, so the
    // recursion is the straight path through the loop.
    template <class X>
    [[gnu::always_inline]] double smooth(const X& x, rt::OptInt n, double alpha) {
        ++bars_seen;
        double result;
        if (!n || bars_seen < *n || std::isnan(prev)) [[unlikely]] {
            result = seed.sma(x, n);
        } else {
            const double current = x.get(0);
            result = std::isnan(current) ? rt::na_float : (1.0 - alpha) * prev + alpha * current;
        }
        prev = result;
        return result;
    }
};

// ---- classes ----

// sma(src, n): the simple average of the last n inputs; NaN
// until n valid inputs, NaN inside the window counted as 0.
struct Incr_fn_sma_37499f : rt::Script<> {
    static constexpr const char* name = "Incr_fn_sma_37499f";
    static constexpr std::array params{
        rt::series_input("_6679_src", rt::source_meaning),
        rt::int_option("_6680_length", 14, rt::length_meaning),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes = "The mean of the last `length` values of `src`.",
        .warmup = "first value on bar `length`",
        .na =
            "NaN until `length` valid inputs have been seen; after that a NaN inside the window counts as 0 and the "
            "divisor stays `length`; length 0 gives NaN",
        .missing =
            "for `length` bars from the NaN the window counts it as 0 and still divides by `length`, so the "
            "average drops to about (`length` - 1) / `length` of the price (5% low for length 20), and then it "
            "is as without the gap",
    };
    using Script::Script;

    double eval(const rt::BarRef& bar, double src_value, rt::OptInt length) {
        src.push(src_value);
        sc.advance_bar(bar);
        return sma.sma(src, length);
    }

    SmaState sma;
    rt::FloatSeries src;
};

// The na rule of the two exponential averages, ema and rma.
inline constexpr const char* ema_restart_na =
    "a NaN input gives NaN, and the average restarts from a new seed after it";

// ema(src, n): alpha 2/(n+1), seeded by the simple average on
// evaluation n; a NaN input gives NaN and restarts from the seed.
struct Incr_fn_ema_c28ced : rt::Script<> {
    static constexpr const char* name = "Incr_fn_ema_c28ced";
    static constexpr std::array params{
        rt::series_input("_6682_src", rt::source_meaning),
        rt::int_option("_6683_length", 14, rt::length_meaning),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes =
            "The exponential average with alpha 2 / (length + 1), seeded with the simple average of the first "
            "`length` values.",
        .warmup = "first value on bar `length`",
        .na = ema_restart_na,
        .missing =
            "NaN on the NaN bar; the next bar restarts the recursion from the seed, whose running sum "
            "continues from where it was last used, the warm-up or the last restart (it adds the current input "
            "and drops the one `length` bars back), instead of taking the mean of the last inputs, so the "
            "values after a gap can be far off and the offset shrinks by a factor 1 - 2 / (`length` + 1) a "
            "bar; in a run of NaNs every second bar takes the seed and gives a number, and each such bar drops "
            "an input from the seed's sum for good, so that every later restart lies further below positive "
            "prices",
    };
    using Script::Script;

    double eval(const rt::BarRef& bar, double src_value, rt::OptInt length) {
        src.push(src_value);
        sc.advance_bar(bar);
        return ema.ema(src, length);
    }

    EmaState ema;
    rt::FloatSeries src;
};

// rma(src, n): as ema with alpha 1/n.
struct Incr_fn_rma_453938 : rt::Script<> {
    static constexpr const char* name = "Incr_fn_rma_453938";
    static constexpr std::array params{
        rt::series_input("_6685_src", rt::source_meaning),
        rt::int_option("_6686_length", 14, rt::length_meaning),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes =
            "The exponential average with alpha 1 / length, seeded with the simple average of the first "
            "`length` values.",
        .warmup = "first value on bar `length`",
        .na = ema_restart_na,
        .missing =
            "NaN on the NaN bar; the next bar restarts the recursion from the seed, whose running sum "
            "continues from where it was last used, the warm-up or the last restart (it adds the current input "
            "and drops the one `length` bars back), instead of taking the mean of the last inputs, so the "
            "values after a gap can be far off and the offset shrinks by a factor 1 - 1 / `length` a bar; in a "
            "run of NaNs every second bar takes the seed and gives a number, and each such bar drops an input "
            "from the seed's sum for good, so that every later restart lies further below positive prices",
    };
    using Script::Script;

    double eval(const rt::BarRef& bar, double src_value, rt::OptInt length) {
        src.push(src_value);
        sc.advance_bar(bar);
        return rma.rma(src, length);
    }

    EmaState rma;
    rt::FloatSeries src;
};

// dema(src, n): (e1 + e1) - ema(e1), e1 = ema(src); first value
// on evaluation 2n - 1; NaN when either smoothing is NaN.
struct Incr_fn_dema_14e0a8 : rt::Script<> {
    static constexpr const char* name = "Incr_fn_dema_14e0a8";
    static constexpr std::array params{
        rt::series_input("_6919_src", rt::source_meaning),
        rt::int_option("_6920_length", 9, rt::length_meaning),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes = "`2 e1 - ema(e1, length)` with `e1 = ema(src, length)`.",
        .warmup = "first value on bar 2 `length` - 1 (17 with the default)",
        .na = "NaN while either average is NaN",
        .missing =
            "NaN on the NaN bar; both EMAs restart from their seeds (the EMA's rule), so the values after a "
            "gap are off by an amount that shrinks by 1 - 2 / (`length` + 1) a bar",
    };
    using Script::Script;

    double eval(const rt::BarRef& bar, double src_value, rt::OptInt n) {
        src.push(src_value);
        sc.advance_bar(bar);
        e1.carry_forward();
        const double v1 = ema1.ema(src, n);
        e1.set(v1);
        const double v2 = ema2.ema(e1, n);
        return (v1 + v1) - v2;
    }

    EmaState ema1, ema2;
    rt::FloatSeries e1;
    rt::FloatSeries src;
};

// tema(src, n): (3 e1 - 3 e2) + e3 over three chained emas;
// first value on evaluation 3n - 2; NaN when any smoothing is NaN.
struct Incr_fn_tema_ffd21b : rt::Script<> {
    static constexpr const char* name = "Incr_fn_tema_ffd21b";
    static constexpr std::array params{
        rt::series_input("_6944_src", rt::source_meaning),
        rt::int_option("_6945_length", 9, rt::length_meaning),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes = "`3 e1 - 3 e2 + e3` over three chained EMAs of `length`.",
        .warmup = "first value on bar 3 `length` - 2 (25 with the default)",
        .na = "NaN while any of the averages is NaN",
        .missing =
            "NaN on the NaN bar; the three EMAs restart from their seeds (the EMA's rule), so the values after "
            "a gap are off by an amount that shrinks by 1 - 2 / (`length` + 1) a bar",
    };
    using Script::Script;

    double eval(const rt::BarRef& bar, double src_value, rt::OptInt n) {
        src.push(src_value);
        sc.advance_bar(bar);
        e1.carry_forward();
        e2.carry_forward();
        const double v1 = ema1.ema(src, n);
        e1.set(v1);
        const double v2 = ema2.ema(e1, n);
        e2.set(v2);
        const double v3 = ema3.ema(e2, n);
        return (3.0 * v1 - 3.0 * v2) + v3;
    }

    EmaState ema1, ema2, ema3;
    rt::FloatSeries e1, e2;
    rt::FloatSeries src;
};

}  // namespace vuzad::ind
