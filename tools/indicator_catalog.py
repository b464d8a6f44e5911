"""What the C++ sections of `_lib`'s classes do not say, as the reference needs it.

One row per class, in registration order: its common name, its family (the
reference's tables go by family, in the order of FAMILIES) and its warm-up
rule as checkable numbers. Each class's section declares the rest (its
keywords, their kinds, defaults and meanings, its result's names and kinds,
its warm-up and na rules in words); tools/make_reference.py joins the two into
the `_lib` type stub and the README's indicator reference, and
tests/test_stubs.py checks both against the running library.

`first` is the warm-up rule: the evaluation (counted from 1) of the first
result that is not NaN or None, on complete bars, `src` the close, `source2` a
five-bar mean of the close and `condition` close above it; a tuple gives it
per element, None leaves it unchecked. As a function it takes the options, a
dict from script name (the part of the keyword after `_<number>_`) to value,
and the tests apply it with the defaults and with other lengths; a number
holds with the defaults only (where the first value depends on the data).
Every result before it is NaN or None and every result from it on is a value,
unless `na_bars` lists the evaluations that are NaN or None (a range per
element of a tuple, or a function of the options giving them). `probe` gives
options by name that these checks use in place of the defaults, for a class
whose defaults give no value at all.
"""

import math
from typing import NamedTuple


class Indicator(NamedTuple):
    cls: str
    name: str
    family: str
    first: object
    na_bars: object = None
    probe: object = None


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


def at(name, plus=0):
    """The warm-up rule "first value on bar `name` + plus"."""
    return lambda o: o[name] + plus


def know_sure_thing_first(o):
    # Each smoothed rate of change first has a value on bar roc + sma length;
    # the line needs all four, its signal sig_length of the line.
    line = max(o[f"roc_length{i}"] + o[f"sma_length{i}"] for i in range(1, 5))
    return line, line + o["sig_length"] - 1


INDICATORS = (
    Indicator("Incr_fn_accdist_00d72e", "Accumulation/distribution line", "Series functions", 1),
    Indicator("Incr_fn_cum_2800fd", "Cumulative sum", "Series functions", 1),
    Indicator("Incr_fn_change_8829cf", "Change", "Series functions", 2),
    Indicator(
        "Incr_fn_barssince_738b6b", "Bars since", "Series functions", 9
    ),  # the first close above its five-bar mean
    Indicator("Incr_fn_roc_35ada7", "Rate of change", "Series functions", at("length", 1)),
    Indicator("Incr_fn_crossover_82ca90", "Crossover", "Series functions", 1),
    Indicator("Incr_fn_crossunder_5c6bf2", "Crossunder", "Series functions", 1),
    Indicator("Incr_fn_cross_2e18b2", "Cross", "Series functions", 1),
    Indicator("Incr_fn_highestbars_054f68", "Highest-value offset", "Window extremes", at("length")),
    Indicator("Incr_fn_lowestbars_52a2e9", "Lowest-value offset", "Window extremes", at("length")),
    Indicator("Incr_fn_highest_7a8c77", "Highest value", "Window extremes", at("length")),
    Indicator("Incr_fn_lowest_fb69c1", "Lowest value", "Window extremes", at("length")),
    Indicator("Incr_fn_swma_21760e", "Symmetrically weighted moving average", "Weighted averages", 4),
    Indicator("Incr_fn_sma_37499f", "Simple moving average (SMA)", "Averages", at("length")),
    Indicator("Incr_fn_ema_c28ced", "Exponential moving average (EMA)", "Averages", at("length")),
    Indicator("Incr_fn_rma_453938", "Running moving average (RMA, Wilder)", "Averages", at("length")),
    Indicator("Incr_fn_wma_49031a", "Weighted moving average (WMA)", "Weighted averages", at("length")),
    Indicator("Incr_fn_lwma_84b5a6", "Linearly weighted moving average (LWMA)", "Weighted averages", at("length")),
    Indicator(
        "Incr_fn_hma_1e7088",
        "Hull moving average (HMA)",
        "Weighted averages",
        lambda o: o["length"] + math.isqrt(o["length"]) - 1,
    ),
    Indicator("Incr_fn_vwma_5a1292", "Volume-weighted moving average (VWMA)", "Weighted averages", at("length")),
    Indicator("Incr_fn_dev_ab5111", "Mean absolute deviation", "Statistics and ranges", at("length")),
    Indicator("Incr_fn_tr_658b6c", "True range", "Statistics and ranges", 1),
    Indicator("Incr_fn_atr_ffd7a8", "Average true range (ATR)", "Statistics and ranges", at("length")),
    Indicator("Incr_fn_rsi_d030be", "Relative strength index (RSI)", "Statistics and ranges", at("length", 1)),
    Indicator("Incr_fn_cci_9e5fac", "Commodity channel index (CCI)", "Statistics and ranges", at("length")),
    Indicator("Incr_fn_stdev_f596bf", "Standard deviation", "Statistics and ranges", at("length")),
    Indicator("Incr_fn_aroon_7db472", "Aroon", "Range and RSI oscillators", lambda o: (o["length"] + 1,) * 2),
    Indicator(
        "Incr_fn_supertrend_d581dc",
        "Supertrend",
        "Bands, channels and stops",
        (1, 1),
        lambda o: (range(2, o["atr_period"]), range(0)),
        {"factor": 3.0, "atr_period": 10},
    ),
    Indicator(
        "Incr_fn_awesome_oscillator_d8677b",
        "Awesome oscillator",
        "Oscillators",
        lambda o: max(o["slow_length"], o["fast_length"]) + 1,
    ),
    Indicator("Incr_fn_balance_of_power_937a36", "Balance of power", "Range and RSI oscillators", 1),
    Indicator("Incr_fn_bollinger_bands_pct_b_6fc98c", "Bollinger %B", "Bands, channels and stops", at("length")),
    Indicator(
        "Incr_fn_bollinger_bands_width_8baf21", "Bollinger band width", "Bands, channels and stops", at("length")
    ),
    Indicator(
        "Incr_fn_bollinger_bands_32acba", "Bollinger bands", "Bands, channels and stops", lambda o: (o["length"],) * 2
    ),
    Indicator("Incr_fn_chaikin_money_flow_a14709", "Chaikin money flow", "Volume and breadth", at("length")),
    Indicator(
        "Incr_fn_chande_kroll_stop_5bcc8e",
        "Chande Kroll stop",
        "Bands, channels and stops",
        lambda o: (max(o["atr_length"], o["stop_length"]),) * 2,
    ),
    Indicator("Incr_fn_choppiness_index_d4614b", "Choppiness index", "Bands, channels and stops", at("length")),
    Indicator("Incr_fn_connors_rsi_91e451", "Connors RSI", "Range and RSI oscillators", at("roc_length", 1)),
    Indicator(
        "Incr_fn_coppock_curve_b994ba",
        "Coppock curve",
        "Smoothed momentum",
        lambda o: max(o["long_roc_length"], o["short_roc_length"]) + o["wma_length"],
    ),
    Indicator(
        "Incr_fn_donchian_channel_9d2e10", "Donchian channel", "Bands, channels and stops", lambda o: (o["length"],) * 3
    ),
    Indicator("Incr_fn_macd_4ec95a", "MACD line", "Oscillators", at("long_length")),
    Indicator("Incr_fn_price_oscillator_ee457b", "Percentage price oscillator", "Oscillators", at("long_length")),
    Indicator(
        "Incr_fn_relative_vigor_index_6c9f08", "Relative vigor index", "Range and RSI oscillators", at("length", 3)
    ),
    Indicator(
        "Incr_fn_relative_volatility_index_b22a18",
        "Relative volatility index",
        "Bands, channels and stops",
        # the walk the stub test runs on rises on 5 of bars 2 to 13
        22,
    ),
    Indicator("Incr_fn_stochastic_rsi_1581f9", "Stochastic RSI", "Range and RSI oscillators", (18, 20)),
    Indicator(
        "Incr_fn_ultimate_oscillator_78eef6",
        "Ultimate oscillator",
        "Range and RSI oscillators",
        lambda o: max(o["fast_length"], o["medium_length"], o["slow_length"]) + 1,
    ),
    Indicator(
        "Incr_fn_volume_oscillator_3a615c",
        "Volume oscillator",
        "Volume and breadth",
        lambda o: max(o["short_length"], o["long_length"]),
    ),
    Indicator(
        "Incr_fn_vortex_indicator_570eaa", "Vortex indicator", "Volume and breadth", lambda o: (o["length"] + 1,) * 2
    ),
    Indicator("Incr_fn_williams_pct_r_73e9b8", "Williams %R", "Range and RSI oscillators", at("length")),
    Indicator("Incr_fn_advance_decline_ratio_cf64fb", "Advance/decline ratio", "Volume and breadth", at("length")),
    Indicator(
        "Incr_fn_detrended_price_oscillator_9df5db",
        "Detrended price oscillator",
        "Oscillators",
        lambda o: o["length"] + (0 if o["centered"] else o["length"] // 2 + 1),
    ),
    Indicator("Incr_fn_bull_bear_power_fff87b", "Bull/bear power", "Oscillators", at("length")),
    Indicator(
        "Incr_fn_absolute_price_oscillator_63159c",
        "Absolute price oscillator",
        "Oscillators",
        lambda o: max(o["fast_length"], o["slow_length"]),
    ),
    Indicator("Incr_fn_know_sure_thing_a5585c", "Know sure thing (KST)", "Smoothed momentum", know_sure_thing_first),
    Indicator("Incr_fn_momentum_4672da", "Momentum", "Oscillators", at("length", 1)),
    Indicator("Incr_fn_trix_afe93d", "TRIX", "Smoothed momentum", lambda o: 3 * o["length"] - 1),
    Indicator(
        "Incr_fn_true_strength_index_ea81e3",
        "True strength index",
        "Smoothed momentum",
        lambda o: o["long_length"] + o["short_length"],
    ),
    Indicator(
        "Incr_fn_dema_14e0a8", "Double exponential moving average (DEMA)", "Averages", lambda o: 2 * o["length"] - 1
    ),
    Indicator("Incr_fn_fwma_4b0527", "Fibonacci-weighted moving average", "Weighted averages", 1),
    Indicator("Incr_fn_money_flow_index_b3d0e8", "Money flow index", "Volume and breadth", at("length")),
    Indicator("Incr_fn_ease_of_movement_edefae", "Ease of movement", "Volume and breadth", at("length", 1)),
    Indicator("Incr_fn_elder_force_index_119abf", "Elder force index", "Volume and breadth", at("length", 1)),
    Indicator(
        "Incr_fn_tema_ffd21b", "Triple exponential moving average (TEMA)", "Averages", lambda o: 3 * o["length"] - 2
    ),
    Indicator("Incr_fn_main_975405", "Main script body", "Script", None),
)
