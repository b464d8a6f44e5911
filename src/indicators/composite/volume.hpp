#pragma once
// Volume and breadth: Elder's force index, ease of movement, the money flow
// index, Chaikin money flow, the volume oscillator, the advance/decline ratio
// and the vortex indicator.
//
// Each class embeds the call-site records of the building blocks it uses and
// calls their shared operations; every call site keeps its own record.
#include <array>
#include <cmath>
#include <tuple>

#include "indicators/basic/averages.hpp"
#include "indicators/basic/statistics.hpp"
#include "market/ctx.hpp"
#include "runtime/ctx.hpp"
#include "runtime/params.hpp"
#include "runtime/series.hpp"

namespace vuzad::ind {

// elder_force_index: ema((close - close[1]) × volume, n); the
// first change is NaN, so the first value comes on evaluation n + 1.
struct Incr_fn_elder_force_index_119abf : rt::Script<rt::BarReads{.close = 2, .volume = 1}> {
    static constexpr const char* name = "Incr_fn_elder_force_index_119abf";
    static constexpr std::array params{
        rt::int_option("_6942_length", 13, rt::length_meaning),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes = "`ema((close - close[1]) * volume, length)`.",
        .warmup = "first value on bar `length` + 1",
        .na = "NaN while the average is NaN",
        .missing =
            "NaN on the NaN bar and its EMA restarts from its seed on the next bar (the EMA's rule), so the "
            "values after a gap are off by an amount that shrinks by 1 - 2 / (`length` + 1) a bar",
    };
    using Script::Script;

    double eval(const rt::BarRef& bar, rt::OptInt n) {
        sc.advance_bar(bar);
        force.carry_forward();
        force.set((rt::get<0>(sc.close) - rt::get<1>(sc.close)) * rt::get<0>(sc.volume));
        return average.ema(force, n);
    }

    EmaState average;
    rt::FloatSeries force;
};

// ease_of_movement: sma(((divisor × (hl2 - hl2[1])) × (high - low)) / volume,
// n); first value on evaluation n + 1; a
// zero volume gives an infinite movement.
struct Incr_fn_ease_of_movement_edefae : rt::Script<rt::BarReads{.high = 1, .low = 1, .volume = 1, .hl2 = 2}> {
    static constexpr const char* name = "Incr_fn_ease_of_movement_edefae";
    static constexpr std::array params{
        rt::int_option("_6939_length", 14, rt::length_meaning),
        rt::int_option("_6940_divisor", 10000, "the volume scale"),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes = "`sma(divisor * (hl2 - hl2[1]) * (high - low) / volume, length)`.",
        .warmup = "first value on bar `length` + 1",
        .na = "a zero volume gives an infinite movement",
        .missing =
            "the movement is NaN on the NaN bar and the bar after it, which the average counts as 0 for "
            "`length` bars, so the values are off for `length` + 1 bars",
    };
    using Script::Script;

    double eval(const rt::BarRef& bar, rt::OptInt n, rt::OptInt divisor) {
        sc.advance_bar(bar);
        movement.carry_forward();
        const double dv = rt::to_float(divisor);
        const double midpoint_move = rt::get<0>(sc.hl2) - rt::get<1>(sc.hl2);
        const double range = rt::get<0>(sc.high) - rt::get<0>(sc.low);
        movement.set(((dv * midpoint_move) * range) / rt::get<0>(sc.volume));
        return average.sma(movement, n);
    }

    SmaState average;
    rt::FloatSeries movement;
};

// money_flow_index: 100 - 100 / (1 + U / D), U and D the sums over n of
// volume × src on rising and on falling evaluations; an
// evaluation whose change is NaN adds to both; NaN until n valid flows.
struct Incr_fn_money_flow_index_b3d0e8 : rt::Script<rt::BarReads{.volume = 1}> {
    static constexpr const char* name = "Incr_fn_money_flow_index_b3d0e8";
    static constexpr std::array params{
        rt::series_input("_6936_src", "the price of the flow, usually hlc3"),
        rt::int_option("_6937_length", 14, rt::length_meaning),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes =
            "`100 - 100 / (1 + up / down)`, up and down the sums over `length` bars of volume * src on rising "
            "and on falling bars.",
        .warmup = "first value on bar `length`",
        .na = "a bar whose change is NaN adds to both sums; NaN until `length` valid flows",
        .missing =
            "a NaN flow counts as 0, and the bar after a NaN price (whose change is NaN) adds its flow to both "
            "sums, so the values are off for `length` + 1 bars",
    };
    using Script::Script;

    double eval(const rt::BarRef& bar, double src_value, rt::OptInt n) {
        src.push(src_value);
        sc.advance_bar(bar);
        positive_flow.carry_forward();
        negative_flow.carry_forward();
        const double x = rt::get<0>(src);
        const double volume = rt::get<0>(sc.volume);
        // An unknown change counts on both sides.
        const double change = x - rt::get<1>(src);
        const bool unknown = std::isnan(change);
        positive_flow.set(volume * (unknown || change > 0 ? x : 0.0));
        const double up = positive_sum.window_sum(positive_flow, n);
        negative_flow.set(volume * (unknown || change < 0 ? x : 0.0));
        const double down = negative_sum.window_sum(negative_flow, n);
        return strength_index(up, down);
    }

    SmaState positive_sum;
    SmaState negative_sum;
    rt::FloatSeries positive_flow;
    rt::FloatSeries negative_flow;
    // Read one evaluation back at most.
    rt::Recent<double, 2> src;
};

// chaikin_money_flow: sum(mfv, n) / sum(volume, n), mfv = ((((close + close)
// - low) - high) / (high - low)) × volume, 0 for a bar whose high equals its
// low; NaN until n valid values in each sum.
struct Incr_fn_chaikin_money_flow_a14709
    : rt::Script<rt::BarReads{.high = 1, .low = 1, .close = 1, .volume = rt::all}> {
    static constexpr const char* name = "Incr_fn_chaikin_money_flow_a14709";
    static constexpr std::array params{
        rt::int_option("_6756_length", 20, rt::length_meaning),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes =
            "`sum(mfv, length) / sum(volume, length)`, mfv = ((close - low) - (high - close)) / (high - low) "
            "* volume.",
        .warmup = "first value on bar `length`",
        .na = "a bar with high = low adds 0 to the flow; NaN until `length` valid values are in each sum",
        .missing =
            "a bar with a NaN price or volume adds 0 to both sums for `length` bars, so the values are off for "
            "that long and then as without the gap",
    };
    using Script::Script;

    double eval(const rt::BarRef& bar, rt::OptInt n) {
        sc.advance_bar(bar);
        money_flow_volume.carry_forward();
        const double high = rt::get<0>(sc.high);
        const double low = rt::get<0>(sc.low);
        const double close = rt::get<0>(sc.close);
        // A bar without range moves no money (wherever its close lies); the test
        // is false for a NaN high or low, which then gives a NaN value.
        const bool no_range = high == low;
        money_flow_volume.set(no_range ? 0.0
                                       : ((((close + close) - low) - high) / (high - low)) * rt::get<0>(sc.volume));
        const double flow = money_flow_sum.window_sum(money_flow_volume, n);
        const double volume = volume_sum.window_sum(sc.volume, n);
        return flow / volume;
    }

    SmaState money_flow_sum;
    SmaState volume_sum;
    rt::FloatSeries money_flow_volume;
};

// volume_oscillator: 100 × ((ema(volume, s) - ema(volume, l)) / ema(volume, l)),
// s and l used in the order given; NaN until both are warm.
struct Incr_fn_volume_oscillator_3a615c : rt::Script<rt::BarReads{.volume = rt::all}> {
    static constexpr const char* name = "Incr_fn_volume_oscillator_3a615c";
    static constexpr std::array params{
        rt::int_option("_6845_short_length", 5, "the fast EMA length"),
        rt::int_option("_6846_long_length", 10, "the slow EMA length"),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes = "`100 * (ema(volume, short_length) - ema(volume, long_length)) / ema(volume, long_length)`.",
        .warmup = "first value on bar max(lengths)",
        .na = "NaN until both averages are warm; the lengths are used in the order given",
        .missing =
            "NaN on a bar with a NaN volume; both EMAs restart from their seeds on the next bar (the EMA's "
            "rule), so the values after a gap are off by an amount that shrinks as the slow EMA's does",
    };
    using Script::Script;

    double eval(const rt::BarRef& bar, rt::OptInt short_length, rt::OptInt long_length) {
        sc.advance_bar(bar);
        const double a = short_average.ema(sc.volume, short_length);
        const double b = long_average.ema(sc.volume, long_length);
        return 100.0 * ((a - b) / b);
    }

    EmaState short_average;
    EmaState long_average;
};

// advance_decline_ratio: U / D, the counts over n of bars closing at or above
// their open and below it, U itself when D is 0; a bar with a NaN
// open or close counts as neither but is still a valid count of 0.
struct Incr_fn_advance_decline_ratio_cf64fb : rt::Script<rt::BarReads{.open = 1, .close = 1}> {
    static constexpr const char* name = "Incr_fn_advance_decline_ratio_cf64fb";
    static constexpr std::array params{
        rt::int_option("_6864_length", 9, rt::length_meaning),
    };
    static constexpr std::array results{"value"};
    static constexpr rt::About about{
        .computes =
            "The count of bars closing at or above their open over the count closing below it, over the last "
            "`length` bars; the first count itself when none declined.",
        .warmup = "first value on bar `length`",
        .na = "a bar with a NaN open or close counts as neither",
        .missing =
            "a bar with a NaN open or close counts as neither for `length` bars, so the ratio is off for that "
            "long",
    };
    using Script::Script;

    double eval(const rt::BarRef& bar, rt::OptInt n) {
        sc.advance_bar(bar);
        advance.carry_forward();
        decline.carry_forward();
        const double g = rt::get<0>(sc.close) - rt::get<0>(sc.open);
        advance.set(0.0 <= g ? 1.0 : 0.0);
        const double up = advance_count.window_sum(advance, n);
        decline.set(g < 0.0 ? 1.0 : 0.0);
        const double down = decline_count.window_sum(decline, n);
        // No declines in the window: the count of advances, not an infinity.
        return down == 0.0 ? up : up / down;
    }

    SmaState advance_count;
    SmaState decline_count;
    rt::FloatSeries advance;
    rt::FloatSeries decline;
};

// vortex_indicator: (sum(|high - low[1]|, n) / sum(tr, n), sum(|low - high[1]|,
// n) / sum(tr, n)), tr the average true range of length 1; the
// first movements are NaN, so the first values come on evaluation n + 1.
struct Incr_fn_vortex_indicator_570eaa : rt::Script<rt::BarReads{.high = 2, .low = 2, .close = 2}> {
    static constexpr const char* name = "Incr_fn_vortex_indicator_570eaa";
    static constexpr std::array params{
        rt::int_option("_6851_length", 14, rt::length_meaning),
    };
    static constexpr std::array results{"plus", "minus"};
    static constexpr rt::About about{
        .computes =
            "`sum(abs(high - low[1]), length) / sum(tr, length)` and `sum(abs(low - high[1]), length) / "
            "sum(tr, length)`.",
        .warmup = "first values on bar `length` + 1",
        .na = "NaN until `length` valid movements are in each sum",
        .missing =
            "a bar with NaN prices makes its own and the next bar's movements and true range NaN, which the "
            "sums count as 0, so the values are off for `length` + 1 bars",
    };
    using Script::Script;

    std::tuple<double, double> eval(const rt::BarRef& bar, rt::OptInt n) {
        sc.advance_bar(bar);
        upward.carry_forward();
        downward.carry_forward();
        true_range.carry_forward();
        upward.set(std::fabs(rt::get<0>(sc.high) - rt::get<1>(sc.low)));
        const double plus = upward_sum.window_sum(upward, n);
        downward.set(std::fabs(rt::get<0>(sc.low) - rt::get<1>(sc.high)));
        const double minus = downward_sum.window_sum(downward, n);
        true_range.set(atr_record.step(1, sc));
        const double range = true_range_sum.window_sum(true_range, n);
        return {plus / range, minus / range};
    }

    SmaState upward_sum;
    SmaState downward_sum;
    SmaState true_range_sum;
    AtrRecord atr_record;
    rt::FloatSeries upward;
    rt::FloatSeries downward;
    rt::FloatSeries true_range;
};

}  // namespace vuzad::ind
