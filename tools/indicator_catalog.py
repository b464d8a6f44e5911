"""What the built `_lib` cannot say about its classes, as a user needs it.

One row per class, in registration order: its common name and family, what it
computes, what each parameter means, the names of its result's elements, and
its warm-up and na rules in words and as checkable numbers. Everything the
C++ section of a class and its registration row state is read from the built
module by `tools/make_reference.py` and not repeated here: the class order,
the keywords, each parameter's kind and default and the result's kinds (see
`describe` there). The generator joins the two into the `_lib` type stub and
the README's indicator reference, and tests/test_stubs.py checks them against
the running library.

Parameters are keyed by their script name, the part of the keyword after
`_<number>_`, in keyword order. `result` names the result, or each element of
a tuple, in order (none for the main-script class).

`first` is the warm-up rule: the evaluation (counted from 1) of the first
result that is not NaN or None, on complete bars, `src` the close, `source2` a
five-bar mean of the close and `condition` close above it; a tuple gives it
per element, None leaves it unchecked. As a function it takes the options, a
dict from script name to value, and the tests apply it with the defaults and
with other lengths; a number holds with the defaults only (where the first
value depends on the data). Every result before it is NaN or None and every
result from it on is a value, unless `na_bars` lists the evaluations that are
NaN or None (a range per element of a tuple, or a function of the options
giving them). `probe` gives options by name that these checks use in place of
the defaults, for a class whose defaults give no value at all.

`missing` says what a NaN input (for the classes that read the bar, a bar with
NaN prices, as a gap in the data leaves it) does to the values that follow it:
which bars are NaN, what the first value after it is and how long the gap
shows. tests/test_missing_values.py holds each family to these rules.
"""

import math
from typing import NamedTuple


class Param(NamedTuple):
    name: str
    meaning: str


class Indicator(NamedTuple):
    cls: str
    name: str
    family: str
    computes: str
    params: tuple
    result: tuple
    warmup: str
    na: str
    first: object
    na_bars: object = None
    probe: object = None
    missing: object = None


FAMILIES = (
    "Averages",
    "Weighted averages",
    "Statistics and ranges",
    "Series functions",
    "Window extremes",
    "Oscillators",
    "Smoothed momentum",
    "Range and RSI oscillators",
    "Bands, channels and stops",
    "Volume and breadth",
    "Script",
)


def src(what="the source value, usually the close"):
    return Param("src", what)


def length(what="window length in bars"):
    return Param("length", what)


def at(name, plus=0):
    """The warm-up rule "first value on bar `name` + plus"."""
    return lambda o: o[name] + plus


def know_sure_thing_first(o):
    # Each smoothed rate of change first has a value on bar roc + sma length;
    # the line needs all four, its signal sig_length of the line.
    line = max(o[f"roc_length{i}"] + o[f"sma_length{i}"] for i in range(1, 5))
    return line, line + o["sig_length"] - 1


VALUE = ("value",)

INDICATORS = (
    Indicator(
        "Incr_fn_accdist_00d72e", "Accumulation/distribution line", "Series functions",
        "The running total of ((close - low) - (high - close)) / (high - low) * volume, from the bar's own prices.",
        (), VALUE,
        "a value from the first bar",
        "a bar with a missing price or volume, or with high = low = close, adds 0; high = low with another close "
        "adds an infinity, which stays in the total",
        1,
        missing="a bar with a NaN price or volume adds 0, so every later total lacks that bar's term for good"),
    Indicator(
        "Incr_fn_cum_2800fd", "Cumulative sum", "Series functions",
        "The running total of `src`.",
        (src("the value to add up"),), VALUE,
        "a value from the first bar",
        "a NaN input gives NaN, and the total starts again from 0 after it",
        1,
        missing="a NaN input gives NaN and the total starts again from 0 with the next value, so every later "
        "total lacks the values before the gap"),
    Indicator(
        "Incr_fn_change_8829cf", "Change", "Series functions",
        "`src - src[1]`: the change since the previous bar.",
        (src("the value whose change is taken"),), VALUE,
        "NaN on the first bar",
        "NaN when either value is NaN",
        2,
        missing="NaN on the NaN bar and on the bar after it (whose previous value is NaN); later values are "
        "unaffected"),
    Indicator(
        "Incr_fn_barssince_738b6b", "Bars since", "Series functions",
        "The number of bars since `condition` was last True: 0 on a True bar, one more on each bar after it.",
        (Param("condition", "the condition tested"),),
        ("bars",),
        "None until the condition has been True once",
        "False and None both count as not holding; in `collect` the bars past the end of the list see None",
        9,  # the first close above its five-bar mean
        missing="a None condition counts as False, so the count goes on through a gap"),
    Indicator(
        "Incr_fn_roc_35ada7", "Rate of change", "Series functions",
        "`100 * (src - src[length]) / src[length]`, in percent.",
        (src(), length("bars back")), VALUE,
        "NaN for the first `length` bars",
        "NaN for a negative length; no zero test on `src[length]` (a zero gives an infinity, or NaN for 0 / 0)",
        at("length", 1),
        missing="NaN on the NaN bar and again `length` bars later, where it is the value compared with; other "
        "values are unaffected"),
    Indicator(
        "Incr_fn_crossover_82ca90", "Crossover", "Series functions",
        "True on the bar where `source1` crosses above `source2`: `source1 > source2` now and "
        "`source1[1] <= source2[1]`.",
        (Param("source1", "the series that crosses"),
         Param("source2", "the series crossed")),
        ("crossed",),
        "False on the first bar",
        "None when a current value is NaN; False when a previous value is NaN",
        1,
        missing="None on a bar whose current value is NaN and False on the bar after it, whatever the values; "
        "later bars are unaffected"),
    Indicator(
        "Incr_fn_crossunder_5c6bf2", "Crossunder", "Series functions",
        "True on the bar where `source1` crosses below `source2`: `source1 < source2` now and "
        "`source1[1] >= source2[1]`.",
        (Param("source1", "the series that crosses"),
         Param("source2", "the series crossed")),
        ("crossed",),
        "False on the first bar",
        "None when a current value is NaN; False when a previous value is NaN",
        1,
        missing="None on a bar whose current value is NaN and False on the bar after it, whatever the values; "
        "later bars are unaffected"),
    Indicator(
        "Incr_fn_cross_2e18b2", "Cross", "Series functions",
        "True on the bar where `source1` and `source2` swap sides, in either direction; the previous values must "
        "differ strictly (equal previous values are no cross).",
        (Param("source1", "the first series"),
         Param("source2", "the second series")),
        ("crossed",),
        "False on the first bar",
        "None when a current value is NaN; False when a previous value is NaN",
        1,
        missing="None on a bar whose current value is NaN and False on the bar after it, whatever the values; "
        "later bars are unaffected"),
    Indicator(
        "Incr_fn_highestbars_054f68", "Highest-value offset", "Window extremes",
        "Minus the number of bars back to the highest `src` of the last `length` bars (0 is the current bar, "
        "-3 three bars ago); ties go to the oldest bar.",
        (src("the values searched"), length()),
        ("offset",),
        "None for the first `length` - 1 bars",
        "NaN values in the window are skipped; a NaN current value gives 0; a length of 0 or below compares "
        "with the previous bar only",
        at("length"),
        missing="a NaN value is skipped while it is in the window (`length` bars), so the offset points past "
        "it; a NaN current value gives 0"),
    Indicator(
        "Incr_fn_lowestbars_52a2e9", "Lowest-value offset", "Window extremes",
        "Minus the number of bars back to the lowest `src` of the last `length` bars (0 is the current bar); "
        "ties go to the oldest bar.",
        (src("the values searched"), length()),
        ("offset",),
        "None for the first `length` - 1 bars",
        "NaN values in the window are skipped; a NaN current value gives 0; a length of 0 or below compares "
        "with the previous bar only",
        at("length"),
        missing="a NaN value is skipped while it is in the window (`length` bars), so the offset points past "
        "it; a NaN current value gives 0"),
    Indicator(
        "Incr_fn_highest_7a8c77", "Highest value", "Window extremes",
        "The highest `src` of the last `length` bars.",
        (src("the values searched"), length()), VALUE,
        "NaN for the first `length` - 1 bars",
        "NaN values in the window are skipped; NaN whenever the current value is NaN",
        at("length"),
        missing="NaN on the NaN bar; for the next `length` - 1 bars the window skips it and gives the extreme "
        "of the valid values"),
    Indicator(
        "Incr_fn_lowest_fb69c1", "Lowest value", "Window extremes",
        "The lowest `src` of the last `length` bars.",
        (src("the values searched"), length()), VALUE,
        "NaN for the first `length` - 1 bars",
        "NaN values in the window are skipped; NaN whenever the current value is NaN",
        at("length"),
        missing="NaN on the NaN bar; for the next `length` - 1 bars the window skips it and gives the extreme "
        "of the valid values"),
    Indicator(
        "Incr_fn_swma_21760e", "Symmetrically weighted moving average", "Weighted averages",
        "`(src[3] + 2 src[2] + 2 src[1] + src) / 6`, a fixed window of four bars.",
        (src(),), VALUE,
        "NaN for the first 3 bars",
        "NaN while a NaN is in the window",
        4,
        missing="NaN while the NaN is in the four-bar window: on the NaN bar and the 3 after it"),
    Indicator(
        "Incr_fn_sma_37499f", "Simple moving average (SMA)", "Averages",
        "The mean of the last `length` values of `src`.",
        (src(), length()), VALUE,
        "first value on bar `length`",
        "NaN until `length` valid inputs have been seen; after that a NaN inside the window counts as 0 and the "
        "divisor stays `length`; length 0 gives NaN",
        at("length"),
        missing="for `length` bars from the NaN the window counts it as 0 and still divides by `length`, so "
        "the average drops to about (`length` - 1) / `length` of the price (5% low for length 20), and then "
        "it is as without the gap"),
    Indicator(
        "Incr_fn_ema_c28ced", "Exponential moving average (EMA)", "Averages",
        "The exponential average with alpha 2 / (length + 1), seeded with the simple average of the first "
        "`length` values.",
        (src(), length()), VALUE,
        "first value on bar `length`",
        "a NaN input gives NaN, and the average restarts from a new seed after it",
        at("length"),
        missing="NaN on the NaN bar; the next bar restarts the recursion from the seed, whose running sum "
        "continues from where it was last used, the warm-up or the last restart (it adds the current input "
        "and drops the one `length` bars back), instead of taking the mean of the last inputs, so the values "
        "after a gap can be far off and the offset shrinks by a factor 1 - 2 / (`length` + 1) a bar; in a run "
        "of NaNs every second bar takes the seed and gives a number, and each such bar drops an input from "
        "the seed's sum for good, so that every later restart lies further below positive prices"),
    Indicator(
        "Incr_fn_rma_453938", "Running moving average (RMA, Wilder)", "Averages",
        "The exponential average with alpha 1 / length, seeded with the simple average of the first `length` "
        "values.",
        (src(), length()), VALUE,
        "first value on bar `length`",
        "a NaN input gives NaN, and the average restarts from a new seed after it",
        at("length"),
        missing="NaN on the NaN bar; the next bar restarts the recursion from the seed, whose running sum "
        "continues from where it was last used, the warm-up or the last restart (it adds the current input "
        "and drops the one `length` bars back), instead of taking the mean of the last inputs, so the values "
        "after a gap can be far off and the offset shrinks by a factor 1 - 1 / `length` a bar; in a run of "
        "NaNs every second bar takes the seed and gives a number, and each such bar drops an input from the "
        "seed's sum for good, so that every later restart lies further below positive prices"),
    Indicator(
        "Incr_fn_wma_49031a", "Weighted moving average (WMA)", "Weighted averages",
        "The average of the last `length` values weighted `length`, `length` - 1, ..., 1 from the newest.",
        (src(), length()), VALUE,
        "first value on bar `length`",
        "NaN while a NaN is in the window, and for a length of 0 or below",
        at("length"),
        missing="NaN while the NaN is in the window: on the NaN bar and the `length` - 1 after it; then as "
        "without the gap"),
    Indicator(
        "Incr_fn_lwma_84b5a6", "Linearly weighted moving average (LWMA)", "Weighted averages",
        "The same average as the WMA: weights `length`, ..., 1 from the newest value.",
        (src(), length()), VALUE,
        "first value on bar `length`",
        "NaN while a NaN is in the window, and for a length of 0 or below",
        at("length"),
        missing="NaN while the NaN is in the window: on the NaN bar and the `length` - 1 after it; then as "
        "without the gap"),
    Indicator(
        "Incr_fn_hma_1e7088", "Hull moving average (HMA)", "Weighted averages",
        "`wma(2 wma(src, length / 2) - wma(src, length), floor(sqrt(length)))`.",
        (src(), length()), VALUE,
        "first value on bar `length` + floor(sqrt(`length`)) - 1 (16 with the default)",
        "NaN while a NaN is in a window, and for a length below 2",
        lambda o: o["length"] + math.isqrt(o["length"]) - 1,
        missing="NaN while the NaN is in one of the windows: on the NaN bar and the `length` + "
        "floor(sqrt(`length`)) - 2 after it; then as without the gap"),
    Indicator(
        "Incr_fn_vwma_5a1292", "Volume-weighted moving average (VWMA)", "Weighted averages",
        "`sma(src * volume, length) / sma(volume, length)`.",
        (src(), length()), VALUE,
        "first value on bar `length`",
        "the two averages warm up separately on their own valid inputs; volumes that sum to 0 give NaN",
        at("length"),
        missing="both averages count the NaN as 0 for `length` bars (the SMA's rule), so the values are off "
        "for that long and then as without the gap"),
    Indicator(
        "Incr_fn_dev_ab5111", "Mean absolute deviation", "Statistics and ranges",
        "The mean of `abs(src[j] - sma(src, length))` over the last `length` values.",
        (src(), length()), VALUE,
        "first value on bar `length`",
        "NaN whenever one of the last `length` inputs is NaN, and for a length of 0 or below",
        at("length"),
        missing="NaN while the NaN is among the last `length` inputs: on the NaN bar and the `length` - 1 "
        "after it"),
    Indicator(
        "Incr_fn_tr_658b6c", "True range", "Statistics and ranges",
        "`max(high - low, abs(high - close[1]), abs(low - close[1]))`.",
        (Param("handle_na",
               "on the first bar, or after a bar with a NaN price: True uses high - low, False gives NaN"),),
        VALUE,
        "a value from the first bar (NaN there with `handle_na=False`)",
        "see `handle_na`; NaN when the bar's own high or low is NaN",
        1,
        missing="NaN on a bar with a NaN high or low; the bar after a NaN close takes high - low, or NaN with "
        "`handle_na=False`"),
    Indicator(
        "Incr_fn_atr_ffd7a8", "Average true range (ATR)", "Statistics and ranges",
        "The running (Wilder) average of the true range over `length` bars.",
        (length(),), VALUE,
        "first value on bar `length`: the simple average of the first `length` true ranges",
        "a bar after one with a NaN price uses high - low as its true range; a NaN high or low gives NaN and "
        "restarts the average",
        at("length"),
        missing="NaN on a bar with a NaN high or low, and the next bar restarts the running average from its "
        "seed (the RMA's rule), so the values after a gap are off by an amount that shrinks by 1 - 1 / "
        "`length` a bar"),
    Indicator(
        "Incr_fn_rsi_d030be", "Relative strength index (RSI)", "Statistics and ranges",
        "`100 - 100 / (1 + rma(up moves) / rma(down moves))` over `length` bars.",
        (src(), length()), VALUE,
        "first value on bar `length` + 1",
        "no zero test: a window without down moves gives 100, a flat window NaN",
        at("length", 1),
        missing="NaN on the NaN bar; the running averages of the up and down moves restart from their seeds "
        "after it (the RMA's rule), so the values after a gap are off by an amount that shrinks by 1 - 1 / "
        "`length` a bar"),
    Indicator(
        "Incr_fn_cci_9e5fac", "Commodity channel index (CCI)", "Statistics and ranges",
        "`(src - sma(src, length)) / (0.015 * dev(src, length))`.",
        (src("the source value, usually hlc3"), length()), VALUE,
        "first value on bar `length`",
        "no zero test: a flat window gives NaN",
        at("length"),
        missing="NaN while the NaN is among the last `length` inputs: on the NaN bar and the `length` - 1 "
        "after it"),
    Indicator(
        "Incr_fn_stdev_f596bf", "Standard deviation", "Statistics and ranges",
        "The standard deviation of the last `length` values of `src` about their mean, divided by `length` "
        "(`biased`) or `length` - 1.",
        (src(), length(), Param("biased", "True divides by length, False by length - 1")),
        VALUE,
        "first value on bar `length`",
        "NaN while any of the last `length` values is NaN; a deviation of at most 1e-10 counts as 0, so equal "
        "values give exactly 0.0",
        at("length"),
        missing="NaN while the NaN is among the last `length` inputs: on the NaN bar and the `length` - 1 "
        "after it"),
    Indicator(
        "Incr_fn_aroon_7db472", "Aroon", "Range and RSI oscillators",
        "`100 * (length - k) / length`, k the bars since the highest high (up) and since the lowest low (down) "
        "of the last `length` + 1 bars.",
        (length(),), ("up", "down"),
        "first values on bar `length` + 1",
        "length 0 gives NaN",
        lambda o: (o["length"] + 1,) * 2,
        missing="a bar with NaN prices gives 100 for both lines on that bar (a NaN current value is offset 0) "
        "and is skipped by both windows while it is among the last `length` + 1 bars"),
    Indicator(
        "Incr_fn_supertrend_d581dc", "Supertrend", "Bands, channels and stops",
        "Bands `src -/+ factor * atr(atr_period)` that only ratchet toward the price; the value is the lower band "
        "in an uptrend (direction -1) and the upper band in a downtrend (direction 1).",
        (src("the band centre, usually hl2"),
         Param("factor", "the ATR multiplier (no default)"),
         Param("atr_period", "the ATR length (no default: without it the ATR is NaN throughout)")),
        ("value", "direction"),
        "the first bar gives (0.0, 1); the value is then NaN up to bar `atr_period` - 1 and a band from bar "
        "`atr_period` on, while the direction stays 1 up to bar `atr_period` (the previous ATR is NaN)",
        "give both `factor` and `atr_period`: without them the bands are NaN or 0.0; the direction is never None",
        (1, 1), lambda o: (range(2, o["atr_period"]), range(0)), {"factor": 3.0, "atr_period": 10},
        missing="no NaN comes out: the ATR inside is NaN on a bar with NaN prices and restarts from its seed "
        "on the next bar (the RMA's rule), so the bands, and at times the direction, differ from the bar "
        "after the gap on by an amount that shrinks as the ATR's does"),
    Indicator(
        "Incr_fn_awesome_oscillator_d8677b", "Awesome oscillator", "Oscillators",
        "`d - d[1]` with `d = sma(src, fast_length) - sma(src, slow_length)` (the long mean minus the short one, "
        "so the result falls when the short mean rises faster).",
        (src("the source value, usually hl2"),
         Param("slow_length", "the shorter mean's length (the names are swapped)"),
         Param("fast_length", "the longer mean's length")),
        VALUE,
        "first value on bar max(lengths) + 1 (35 with the defaults)",
        "NaN while either mean is NaN",
        lambda o: max(o["slow_length"], o["fast_length"]) + 1,
        missing="both means count the NaN as 0 for their lengths (the SMA's rule), which shows as a jump on "
        "the NaN bar and again as each mean's window passes it (`slow_length` and `fast_length` bars later)"),
    Indicator(
        "Incr_fn_balance_of_power_937a36", "Balance of power", "Range and RSI oscillators",
        "`(close - open) / (high - low)` of the bar.",
        (), VALUE,
        "a value from the first bar",
        "high = low gives an infinity, or NaN when close = open too",
        1,
        missing="NaN on a bar with a NaN price; other bars are unaffected"),
    Indicator(
        "Incr_fn_bollinger_bands_pct_b_6fc98c", "Bollinger %B", "Bands, channels and stops",
        "`(src - lower) / (upper - lower)` of the Bollinger bands.",
        (src(), length(), Param("mult", "standard deviations between the basis and a band")),
        VALUE,
        "first value on bar `length`",
        "coinciding bands give an infinity or NaN",
        at("length"),
        missing="NaN while the NaN is among the last `length` inputs (the deviation's rule): on the NaN bar "
        "and the `length` - 1 after it; then as without the gap"),
    Indicator(
        "Incr_fn_bollinger_bands_width_8baf21", "Bollinger band width", "Bands, channels and stops",
        "`100 * (upper - lower) / basis`, in percent of the basis `sma(src, length)`.",
        (src(), length(), Param("mult", "standard deviations between the basis and a band")),
        VALUE,
        "first value on bar `length`",
        "no zero test on the basis",
        at("length"),
        missing="NaN while the NaN is among the last `length` inputs (the deviation's rule): on the NaN bar "
        "and the `length` - 1 after it; then as without the gap"),
    Indicator(
        "Incr_fn_bollinger_bands_32acba", "Bollinger bands", "Bands, channels and stops",
        "`sma(src, length) +/- mult * stdev(src, length)`; the basis itself is not returned "
        "(it is the SMA class's value).",
        (src(), length(), Param("mult", "standard deviations between the basis and a band")),
        ("upper", "lower"),
        "first values on bar `length`",
        "both NaN while the basis or the deviation is NaN",
        lambda o: (o["length"],) * 2,
        missing="NaN while the NaN is among the last `length` inputs (the deviation's rule): on the NaN bar "
        "and the `length` - 1 after it; then as without the gap"),
    Indicator(
        "Incr_fn_chaikin_money_flow_a14709", "Chaikin money flow", "Volume and breadth",
        "`sum(mfv, length) / sum(volume, length)`, mfv = ((close - low) - (high - close)) / (high - low) * volume.",
        (length(),), VALUE,
        "first value on bar `length`",
        "a bar with high = low adds 0 to the flow; NaN until `length` valid values are in each sum",
        at("length"),
        missing="a bar with a NaN price or volume adds 0 to both sums for `length` bars, so the values are "
        "off for that long and then as without the gap"),
    Indicator(
        "Incr_fn_chande_kroll_stop_5bcc8e", "Chande Kroll stop", "Bands, channels and stops",
        "First stops `highest(high, atr_length) - atr_coeff * atr` and `lowest(low, atr_length) + atr_coeff * atr`, "
        "then the highest first high stop and the lowest first low stop over `stop_length` bars.",
        (Param("atr_length", "the ATR length and the window of the first stops"),
         Param("atr_coeff", "the ATR multiplier"),
         Param("stop_length", "the window of the final stops")),
        ("high_stop", "low_stop"),
        "first values on bar max(`atr_length`, `stop_length`)",
        "NaN while the ATR or a window is not yet warm",
        lambda o: (max(o["atr_length"], o["stop_length"]),) * 2,
        missing="NaN on a bar with NaN prices; the ATR restarts from its seed on the next bar (the RMA's "
        "rule), so the stops after a gap are off by an amount that shrinks as the ATR's does"),
    Indicator(
        "Incr_fn_choppiness_index_d4614b", "Choppiness index", "Bands, channels and stops",
        "`100 * log10(sum(true range, length) / (highest high - lowest low)) / log10(length)`.",
        (length(),), VALUE,
        "first value on bar `length`",
        "no test for a zero range or length 1 (an infinity or NaN)",
        at("length"),
        missing="NaN on the NaN bar, and off for the next `length` bars, while the true-range sum counts the "
        "gap as 0 and the window's extremes skip it"),
    Indicator(
        "Incr_fn_connors_rsi_91e451", "Connors RSI", "Range and RSI oscillators",
        "`(rsi(src, rsi_length) + rsi(streak, up_down_length) + rank) / 3`: the streak counts consecutive rises "
        "(up) and falls (down); the rank is the percentage of the previous `roc_length` one-bar changes that are "
        "at or below the current one.",
        (src(), Param("rsi_length", "the RSI length of src"),
         Param("up_down_length", "the RSI length of the streak"),
         Param("roc_length", "the bars ranked")),
        VALUE,
        "first value on bar `roc_length` + 1 (101 with the defaults)",
        "NaN before bar index `roc_length`, for `roc_length` < 1 and when the current change is NaN",
        at("roc_length", 1),
        missing="NaN on the NaN bar and the bar after it (whose changes are NaN); the rank's window holds "
        "those changes for `roc_length` bars and the two RSIs restart from their seeds (the RMA's rule), so "
        "the values are off for about `roc_length` bars"),
    Indicator(
        "Incr_fn_coppock_curve_b994ba", "Coppock curve", "Smoothed momentum",
        "`wma(roc(src, long_roc_length) + roc(src, short_roc_length), wma_length)`.",
        (src(), Param("wma_length", "the length of the weighted average"),
         Param("long_roc_length", "bars back of the first rate of change"),
         Param("short_roc_length", "bars back of the second rate of change")),
        VALUE,
        "first value on bar max(roc lengths) + `wma_length` (24 with the defaults)",
        "NaN while one of the last `wma_length` sums is NaN, and for `wma_length` <= 0",
        lambda o: max(o["long_roc_length"], o["short_roc_length"]) + o["wma_length"],
        missing="both rates of change are NaN on the NaN bar, and again `short_roc_length` and "
        "`long_roc_length` bars later, and each NaN rate makes the result NaN for `wma_length` bars"),
    Indicator(
        "Incr_fn_donchian_channel_9d2e10", "Donchian channel", "Bands, channels and stops",
        "The highest high, the lowest low and their midpoint over the last `length` bars.",
        (src("accepted and never read"), length()),
        ("upper", "lower", "middle"),
        "first values on bar `length`",
        "NaN when the current high (low) is NaN",
        lambda o: (o["length"],) * 3,
        missing="NaN on a bar with a NaN high (low); for the next `length` - 1 bars the window skips it"),
    Indicator(
        "Incr_fn_macd_4ec95a", "MACD line", "Oscillators",
        "`ema(src, short_length) - ema(src, long_length)`: the line only; for the signal line run an EMA class "
        "over the collected line.",
        (src(), Param("short_length", "the fast EMA length"),
         Param("long_length", "the slow EMA length")),
        VALUE,
        "first value on bar `long_length`",
        "NaN while either average is NaN",
        at("long_length"),
        missing="NaN on the NaN bar; both EMAs restart from their seeds on the next bar (the EMA's rule), so "
        "the values after a gap are off by an amount that shrinks as the slow EMA's does"),
    Indicator(
        "Incr_fn_price_oscillator_ee457b", "Percentage price oscillator", "Oscillators",
        "`100 * (ema(src, short_length) - ema(src, long_length)) / ema(src, long_length)`.",
        (src(), Param("short_length", "the fast EMA length"),
         Param("long_length", "the slow EMA length")),
        VALUE,
        "first value on bar `long_length`",
        "NaN while either average is NaN; a long average of 0 gives an infinity",
        at("long_length"),
        missing="NaN on the NaN bar; both EMAs restart from their seeds on the next bar (the EMA's rule), so "
        "the values after a gap are off by an amount that shrinks as the slow EMA's does"),
    Indicator(
        "Incr_fn_relative_vigor_index_6c9f08", "Relative vigor index", "Range and RSI oscillators",
        "`sum(swma(close - open), length) / sum(swma(high - low), length)` (no signal line).",
        (length(),), VALUE,
        "first value on bar `length` + 3",
        "no zero test on the denominator",
        at("length", 3),
        missing="a bar with NaN prices makes the four-bar weighted terms NaN for 4 bars, which both sums "
        "count as 0 for `length` bars, so the values are off for `length` + 3 bars"),
    Indicator(
        "Incr_fn_relative_volatility_index_b22a18", "Relative volatility index", "Bands, channels and stops",
        "`100 * up / (up + down)`, up and down the EMAs over `length` of `stdev(src, length)` on rising and on "
        "other bars.",
        (src(), length("the length of the deviation and of both averages")), VALUE,
        "first value on bar 2 `length` - 1 - min(r, f), r and f counting the rising and the other bars among bars "
        "2 to `length` - 1: from bar 1.5 `length` (rounded up) to 2 `length` - 1",
        "the deviation is NaN for `length` - 1 bars, and each average waits until its series has held `length` "
        "numbers",
        # the walk the stub test runs on rises on 5 of bars 2 to 13
        22,
        missing="the deviation is NaN while the NaN is among its last `length` inputs, and the two EMAs it "
        "feeds restart from their seeds again and again meanwhile (the EMA's rule), so the values are NaN on "
        "some of those bars and off long after"),
    Indicator(
        "Incr_fn_stochastic_rsi_1581f9", "Stochastic RSI", "Range and RSI oscillators",
        "`k = sma(100 * (r - lowest(r, stoch_length)) / (highest(r, stoch_length) - lowest(r, stoch_length)), k)` "
        "with `r = rsi(src, rsi_length)`, and `d = sma(k, d)`.",
        (src(), Param("stoch_length", "the window of the stochastic"),
         Param("rsi_length", "the RSI length"),
         Param("k", "the smoothing of k"), Param("d", "the smoothing of d")),
        ("k", "d"),
        "first k on bar 18 and first d on bar 20 with the defaults",
        "a flat RSI window (a steadily rising series, for one) gives NaN",
        (18, 20),
        missing="the RSI is NaN on the NaN bar, which the stochastic's window skips and the two smoothing "
        "SMAs count as 0 (so k drops at once), and its restart from the seeds (the RMA's rule) keeps later "
        "values off by an amount that shrinks from bar to bar"),
    Indicator(
        "Incr_fn_ultimate_oscillator_78eef6", "Ultimate oscillator", "Range and RSI oscillators",
        "`100 * (4 a_fast + 2 a_medium + a_slow) / 7`, each `a = sum(bp) / sum(tr)` over its length, "
        "bp = close - min(low, close[1]), tr = max(high, close[1]) - min(low, close[1]).",
        (Param("fast_length", "the short window"),
         Param("medium_length", "the middle window"),
         Param("slow_length", "the long window")),
        VALUE,
        "first value on bar max(lengths) + 1",
        "no zero test on a true-range sum",
        lambda o: max(o["fast_length"], o["medium_length"], o["slow_length"]) + 1,
        missing="a bar with NaN prices and the bar after it change the terms of the sums, which count a NaN "
        "as 0, so the values are off for `slow_length` + 1 bars and then as without the gap"),
    Indicator(
        "Incr_fn_volume_oscillator_3a615c", "Volume oscillator", "Volume and breadth",
        "`100 * (ema(volume, short_length) - ema(volume, long_length)) / ema(volume, long_length)`.",
        (Param("short_length", "the fast EMA length"),
         Param("long_length", "the slow EMA length")),
        VALUE,
        "first value on bar max(lengths)",
        "NaN until both averages are warm; the lengths are used in the order given",
        lambda o: max(o["short_length"], o["long_length"]),
        missing="NaN on a bar with a NaN volume; both EMAs restart from their seeds on the next bar (the "
        "EMA's rule), so the values after a gap are off by an amount that shrinks as the slow EMA's does"),
    Indicator(
        "Incr_fn_vortex_indicator_570eaa", "Vortex indicator", "Volume and breadth",
        "`sum(abs(high - low[1]), length) / sum(tr, length)` and `sum(abs(low - high[1]), length) / sum(tr, length)`.",
        (length(),), ("plus", "minus"),
        "first values on bar `length` + 1",
        "NaN until `length` valid movements are in each sum",
        lambda o: (o["length"] + 1,) * 2,
        missing="a bar with NaN prices makes its own and the next bar's movements and true range NaN, which "
        "the sums count as 0, so the values are off for `length` + 1 bars"),
    Indicator(
        "Incr_fn_williams_pct_r_73e9b8", "Williams %R", "Range and RSI oscillators",
        "`100 * (src - hh) / (hh - ll)`, hh and ll the highest high and lowest low of the last `length` bars "
        "(from -100 to 0 for src = close).",
        (src("the value placed in the range, usually the close"), length()), VALUE,
        "first value on bar `length`",
        "no zero test: hh = ll gives an infinity or NaN",
        at("length"),
        missing="NaN on a bar with a NaN close; for the next `length` - 1 bars the window's extremes skip the "
        "NaN bar"),
    Indicator(
        "Incr_fn_advance_decline_ratio_cf64fb", "Advance/decline ratio", "Volume and breadth",
        "The count of bars closing at or above their open over the count closing below it, over the last "
        "`length` bars; the first count itself when none declined.",
        (length(),), VALUE,
        "first value on bar `length`",
        "a bar with a NaN open or close counts as neither",
        at("length"),
        missing="a bar with a NaN open or close counts as neither for `length` bars, so the ratio is off for "
        "that long"),
    Indicator(
        "Incr_fn_detrended_price_oscillator_9df5db", "Detrended price oscillator", "Oscillators",
        "With m = sma(close, length) and b = length / 2 + 1 bars: `close - m[b]`, or `close[b] - m` when centered.",
        (length(), Param("centered", "compare the close b bars back with the current average")),
        VALUE,
        "first value on bar `length` + b (32 with the defaults; `length` when centered)",
        "NaN while the average is NaN",
        lambda o: o["length"] + (0 if o["centered"] else o["length"] // 2 + 1),
        missing="NaN on a bar with a NaN close; the average counts the NaN as 0 for `length` bars (the SMA's "
        "rule), which shows b bars later (at once when centered)"),
    Indicator(
        "Incr_fn_bull_bear_power_fff87b", "Bull/bear power", "Oscillators",
        "`(high - e) + (low - e)` with `e = ema(close, length)`: the bull power plus the bear power.",
        (length(),), VALUE,
        "first value on bar `length`",
        "NaN while the EMA is NaN (its warm-up, or after a NaN close)",
        at("length"),
        missing="NaN on the NaN bar; the EMA restarts from its seed on the next bar (the EMA's rule), so the "
        "values after a gap are off by an amount that shrinks by 1 - 2 / (`length` + 1) a bar"),
    Indicator(
        "Incr_fn_absolute_price_oscillator_63159c", "Absolute price oscillator", "Oscillators",
        "`ema(src, shorter) - ema(src, longer)` of the two lengths, whichever order they are given in.",
        (src(), Param("fast_length", "one EMA length"), Param("slow_length", "the other")),
        VALUE,
        "first value on bar max(lengths)",
        "NaN while either average is NaN",
        lambda o: max(o["fast_length"], o["slow_length"]),
        missing="NaN on the NaN bar; both EMAs restart from their seeds on the next bar (the EMA's rule), so "
        "the values after a gap are off by an amount that shrinks as the slow EMA's does"),
    Indicator(
        "Incr_fn_know_sure_thing_a5585c", "Know sure thing (KST)", "Smoothed momentum",
        "`kst = A1 + 2 A2 + 3 A3 + 4 A4` with `Ai = sma(roc(src, roc_lengthi), sma_lengthi)`, and "
        "`signal = sma(kst, sig_length)`.",
        (src(),
         Param("roc_length1", "bars back of rate of change 1"),
         Param("roc_length2", "bars back of rate of change 2"),
         Param("roc_length3", "bars back of rate of change 3"),
         Param("roc_length4", "bars back of rate of change 4"),
         Param("sma_length1", "smoothing of rate of change 1"),
         Param("sma_length2", "smoothing of rate of change 2"),
         Param("sma_length3", "smoothing of rate of change 3"),
         Param("sma_length4", "smoothing of rate of change 4"),
         Param("sig_length", "the signal average's length")),
        ("kst", "signal"),
        "kst first on bar 45 and the signal on bar 53 with the defaults",
        "each average warms up on the valid rates it has seen",
        know_sure_thing_first,
        missing="a NaN bar makes each rate of change NaN on it and `roc_length`i bars later, and each average "
        "counts those as 0 for its length (the SMA's rule), so kst is off for max(`roc_length`i + "
        "`sma_length`i) bars (45 with the defaults) and the signal `sig_length` - 1 bars longer"),
    Indicator(
        "Incr_fn_momentum_4672da", "Momentum", "Oscillators",
        "`src - src[length]`.",
        (src(), length("bars back")), VALUE,
        "first value on bar `length` + 1",
        "NaN on every bar for a negative length",
        at("length", 1),
        missing="NaN on the NaN bar and again `length` bars later; other values are unaffected"),
    Indicator(
        "Incr_fn_trix_afe93d", "TRIX", "Smoothed momentum",
        "`10000 * (e3 - e3[1])`, e3 the EMA of `length` taken three times over ln(close).",
        (src("accepted and never read: TRIX always reads the close"), length()), VALUE,
        "first value on bar 3 `length` - 1 (53 with the default)",
        "a close of 0 gives -infinity into the averages, a negative close NaN",
        lambda o: 3 * o["length"] - 1,
        missing="NaN on the NaN bar and the bar after it; the three EMAs of ln(close) restart from their "
        "seeds (the EMA's rule), so the values after a gap are off by an amount that shrinks from bar to bar"),
    Indicator(
        "Incr_fn_true_strength_index_ea81e3", "True strength index", "Smoothed momentum",
        "`100 * ema(ema(change(src), long_length), short_length) / ema(ema(abs(change(src)), long_length), "
        "short_length)`: 100 on a steady rise, -100 on a steady fall.",
        (src(), Param("long_length", "the first smoothing"),
         Param("short_length", "the second smoothing")),
        VALUE,
        "first value on bar `long_length` + `short_length` (38 with the defaults)",
        "no zero test: a flat src gives NaN (0 / 0)",
        lambda o: o["long_length"] + o["short_length"],
        missing="NaN on the NaN bar; the four EMAs restart from their seeds (the EMA's rule), so the values "
        "after a gap are off by an amount that shrinks from bar to bar"),
    Indicator(
        "Incr_fn_dema_14e0a8", "Double exponential moving average (DEMA)", "Averages",
        "`2 e1 - ema(e1, length)` with `e1 = ema(src, length)`.",
        (src(), length()), VALUE,
        "first value on bar 2 `length` - 1 (17 with the default)",
        "NaN while either average is NaN",
        lambda o: 2 * o["length"] - 1,
        missing="NaN on the NaN bar; both EMAs restart from their seeds (the EMA's rule), so the values after "
        "a gap are off by an amount that shrinks by 1 - 2 / (`length` + 1) a bar"),
    Indicator(
        "Incr_fn_fwma_4b0527", "Fibonacci-weighted moving average", "Weighted averages",
        "The average of the last `length` values weighted by Fibonacci numbers, the largest on the newest value.",
        (src(), length()), VALUE,
        "no warm-up: missing values count as 0 and keep their weights",
        "NaN values count as 0; NaN for a length of 1475 or more (the weights overflow)",
        1,
        missing="the NaN counts as 0 with its weight for `length` bars (the largest weight first, so the "
        "first values drop most), then the values are as without it"),
    Indicator(
        "Incr_fn_money_flow_index_b3d0e8", "Money flow index", "Volume and breadth",
        "`100 - 100 / (1 + up / down)`, up and down the sums over `length` bars of volume * src on rising and on "
        "falling bars.",
        (src("the price of the flow, usually hlc3"), length()), VALUE,
        "first value on bar `length`",
        "a bar whose change is NaN adds to both sums; NaN until `length` valid flows",
        at("length"),
        missing="a NaN flow counts as 0, and the bar after a NaN price (whose change is NaN) adds its flow to "
        "both sums, so the values are off for `length` + 1 bars"),
    Indicator(
        "Incr_fn_ease_of_movement_edefae", "Ease of movement", "Volume and breadth",
        "`sma(divisor * (hl2 - hl2[1]) * (high - low) / volume, length)`.",
        (length(), Param("divisor", "the volume scale")), VALUE,
        "first value on bar `length` + 1",
        "a zero volume gives an infinite movement",
        at("length", 1),
        missing="the movement is NaN on the NaN bar and the bar after it, which the average counts as 0 for "
        "`length` bars, so the values are off for `length` + 1 bars"),
    Indicator(
        "Incr_fn_elder_force_index_119abf", "Elder force index", "Volume and breadth",
        "`ema((close - close[1]) * volume, length)`.",
        (length(),), VALUE,
        "first value on bar `length` + 1",
        "NaN while the average is NaN",
        at("length", 1),
        missing="NaN on the NaN bar and its EMA restarts from its seed on the next bar (the EMA's rule), so "
        "the values after a gap are off by an amount that shrinks by 1 - 2 / (`length` + 1) a bar"),
    Indicator(
        "Incr_fn_tema_ffd21b", "Triple exponential moving average (TEMA)", "Averages",
        "`3 e1 - 3 e2 + e3` over three chained EMAs of `length`.",
        (src(), length()), VALUE,
        "first value on bar 3 `length` - 2 (25 with the default)",
        "NaN while any of the averages is NaN",
        lambda o: 3 * o["length"] - 2,
        missing="NaN on the NaN bar; the three EMAs restart from their seeds (the EMA's rule), so the values "
        "after a gap are off by an amount that shrinks by 1 - 2 / (`length` + 1) a bar"),
    Indicator(
        "Incr_fn_main_975405", "Main script body", "Script",
        "The compiled script's own main body, which is empty: an evaluation only reads the bar.",
        (), (),
        "none",
        "none",
        None),
)
