"""Moving-average oscillators: macd, price oscillator, absolute price
oscillator, awesome oscillator, detrended price oscillator, bull/bear power,
momentum."""

import math

import pytest

import _lib
from conftest import assert_values, close_rows, collect_rows, columns, flat_rows, make_ctx
from references import NAN, WALK, back, div, ema, first_valid, gappy_source, isnan, sma

MACD = _lib.Incr_fn_macd_4ec95a
PPO = _lib.Incr_fn_price_oscillator_ee457b
APO = _lib.Incr_fn_absolute_price_oscillator_63159c
AO = _lib.Incr_fn_awesome_oscillator_d8677b
DPO = _lib.Incr_fn_detrended_price_oscillator_9df5db
BBP = _lib.Incr_fn_bull_bear_power_fff87b
MOM = _lib.Incr_fn_momentum_4672da

INF = math.inf


RISING = [float(i) for i in range(1, 61)]

# ---- worked cases ----

WORKED = [
    pytest.param(
        MACD, dict(_6799_src=[1.0, 2.0, 3.0], _6800_short_length=1, _6801_long_length=2), [NAN, 0.5, 0.5], id="macd"
    ),
    pytest.param(
        PPO,
        dict(_6804_src=[1.0, 2.0, 3.0], _6805_short_length=1, _6806_long_length=2),
        [NAN, 100 * (0.5 / 1.5), 20.0],
        id="ppo",
    ),
    # A long average of exactly 0: the quotient is infinite, or 0 / 0.
    pytest.param(
        PPO,
        dict(_6804_src=[1.0, -1.0], _6805_short_length=1, _6806_long_length=2),
        [NAN, -INF],
        id="ppo-zero-long-average",
    ),
    pytest.param(
        PPO, dict(_6804_src=[0.0, 0.0], _6805_short_length=1, _6806_long_length=2), [NAN, NAN], id="ppo-zero-over-zero"
    ),
    pytest.param(
        APO,
        dict(_6882_src=[1.0, 2.0, 3.0], _6883_fast_length=2, _6884_slow_length=1),
        [NAN, 0.5, 0.5],
        id="apo-ordered",
    ),
    pytest.param(
        AO, dict(_6723_src=[1.0, 2.0, 4.0], _6724_slow_length=1, _6725_fast_length=2), [NAN, NAN, -0.5], id="awesome"
    ),
    pytest.param(MOM, dict(_6905_src=[1.0, 2.0, 4.0, 7.0], _6906_length=1), [NAN, 1.0, 2.0, 3.0], id="momentum"),
    pytest.param(MOM, dict(_6905_src=[1.0, -2.0, 4.5], _6906_length=0), [0.0, 0.0, 0.0], id="momentum-0"),
    pytest.param(MOM, dict(_6905_src=[1.0, 2.0, 4.0], _6906_length=-1), [NAN] * 3, id="momentum-negative"),
]


@pytest.mark.parametrize("cls, kwargs, expected", WORKED)
def test_worked_cases(cls, kwargs, expected):
    assert_values(collect_rows(cls, flat_rows(len(expected)), **kwargs), expected)


DPO_CASES = [
    pytest.param(dict(_6870_length=2), [NAN, NAN, NAN, 2.5, 2.5], id="not-centered"),
    pytest.param(dict(_6870_length=2, _6871_centered=False), [NAN, NAN, NAN, 2.5, 2.5], id="centered-False"),
    pytest.param(dict(_6870_length=2, _6871_centered=None), [NAN, NAN, NAN, 2.5, 2.5], id="centered-None"),
    pytest.param(dict(_6870_length=2, _6871_centered=True), [NAN, NAN, -1.5, -1.5, -1.5], id="centered"),
    # Length 0: the average is 0 / 0 on every bar.
    pytest.param(dict(_6870_length=0), [NAN] * 5, id="length-0"),
    pytest.param(dict(_6870_length=0, _6871_centered=True), [NAN] * 5, id="length-0-centered"),
    # Length -5: no displacement; the average is the running total over -5.
    pytest.param(dict(_6870_length=-5), [c + sum(range(1, c + 1)) / 5 for c in range(1, 6)], id="length-negative"),
    pytest.param(
        dict(_6870_length=-5, _6871_centered=True),
        [c + sum(range(1, c + 1)) / 5 for c in range(1, 6)],
        id="length-negative-centered",
    ),
]


@pytest.mark.parametrize("kwargs, expected", DPO_CASES)
def test_detrended_price_oscillator(kwargs, expected):
    assert_values(collect_rows(DPO, close_rows([1.0, 2.0, 3.0, 4.0, 5.0]), **kwargs), expected)


def test_bull_bear_power_is_bull_plus_bear():
    # Length 1: the average is the close, so (high − close) + (low − close).
    rows = [(4.0, 5.0, 3.0, 4.0, 1.0), (4.0, 6.0, 3.0, 5.0, 1.0), (5.0, 9.0, 4.5, 5.0, 1.0)]
    assert collect_rows(BBP, rows, _6876_length=1) == [0.0, -1.0, 3.5]
    # NaN until the average of the close stands (13 bars by default).
    rows = [(c, c + 1.5, c - 0.5, c, 1.0) for c in RISING[:20]]
    values = collect_rows(BBP, rows)
    assert all(isnan(v) for v in values[:12])
    assert not any(isnan(v) for v in values[12:])


def test_centered_dpo_warms_up_with_the_average():
    # Centered, the average is not displaced: the first value is the default
    # length's, the 21st, not the 32nd of the displaced form.
    values = collect_rows(DPO, close_rows(RISING), _6871_centered=True)
    assert first_valid(values) == 21
    assert not any(isnan(v) for v in values[20:])


def test_macd_on_a_rising_input_is_positive():
    values = collect_rows(MACD, flat_rows(60), _6799_src=RISING)
    assert all(v > 0 for v in values[25:])


@pytest.mark.parametrize(
    "cls, src_key, first_key, second_key",
    [
        (MACD, "_6799_src", "_6800_short_length", "_6801_long_length"),
        (APO, "_6882_src", "_6883_fast_length", "_6884_slow_length"),
    ],
)
def test_equal_lengths_give_zero_once_warm(cls, src_key, first_key, second_key):
    src = [100.0 + math.sin(i) for i in range(30)]
    values = collect_rows(cls, flat_rows(30), **{src_key: src, first_key: 7, second_key: 7})
    assert all(isnan(v) for v in values[:6])
    assert values[6:] == [0.0] * 24


def test_absolute_price_oscillator_orders_its_lengths():
    src = [c for _, _, _, c, _ in WALK]
    a = collect_rows(APO, WALK, _6882_src=src, _6883_fast_length=12, _6884_slow_length=26)
    b = collect_rows(APO, WALK, _6882_src=src, _6883_fast_length=26, _6884_slow_length=12)
    assert_values(a, b)
    assert_values(a, collect_rows(APO, WALK, _6882_src=src))


def test_awesome_oscillator_on_a_linear_input():
    src = RISING[:40]
    src[37] += 34.0
    values = collect_rows(AO, flat_rows(40), _6723_src=src)
    assert all(isnan(v) for v in values[:34])
    assert_values(values[34:37], [0.0] * 3, abs_=1e-9)
    assert values[37] < 0


# ---- slow whole-window references ----

SRC = gappy_source(7, [c for _, _, _, c, _ in WALK])
_, HIGH, LOW, CLOSE, _ = columns(WALK)


def two_averages(fast, slow, combine):
    return [combine(a, b) for a, b in zip(fast, slow)]


def awesome_reference(src, slow, fast):
    d = [sma(src, i, fast) - sma(src, i, slow) for i in range(len(src))]
    return [d[i] - back(d, i, 1) for i in range(len(d))]


def dpo_reference(close, n, centered):
    m = [sma(close, i, n) for i in range(len(close))]
    b = max(0, math.trunc(n * 0.5 + 1.0))
    if centered:
        return [back(close, i, b) - m[i] for i in range(len(close))]
    return [close[i] - back(m, i, b) for i in range(len(close))]


def bbp_reference(high, low, close, n):
    e = ema(close, n)
    return [(h - v) + (lo - v) for h, lo, v in zip(high, low, e)]


REFERENCES = [
    pytest.param(
        MACD,
        dict(_6799_src=SRC, _6800_short_length=5, _6801_long_length=11),
        lambda: two_averages(ema(SRC, 5), ema(SRC, 11), lambda a, b: a - b),
        id="macd",
    ),
    pytest.param(
        MACD,
        dict(_6799_src=SRC),
        lambda: two_averages(ema(SRC, 12), ema(SRC, 26), lambda a, b: a - b),
        id="macd-defaults",
    ),
    pytest.param(
        PPO,
        dict(_6804_src=SRC, _6805_short_length=4, _6806_long_length=9),
        lambda: two_averages(ema(SRC, 4), ema(SRC, 9), lambda a, b: 100.0 * div(a - b, b)),
        id="ppo",
    ),
    pytest.param(
        APO,
        dict(_6882_src=SRC, _6883_fast_length=9, _6884_slow_length=3),
        lambda: two_averages(ema(SRC, 3), ema(SRC, 9), lambda a, b: a - b),
        id="apo",
    ),
    pytest.param(
        AO,
        dict(_6723_src=SRC, _6724_slow_length=3, _6725_fast_length=8),
        lambda: awesome_reference(SRC, 3, 8),
        id="awesome",
    ),
    pytest.param(AO, dict(_6723_src=SRC), lambda: awesome_reference(SRC, 5, 34), id="awesome-defaults"),
    pytest.param(DPO, dict(_6870_length=6), lambda: dpo_reference(CLOSE, 6, False), id="dpo"),
    pytest.param(
        DPO, dict(_6870_length=7, _6871_centered=True), lambda: dpo_reference(CLOSE, 7, True), id="dpo-centered"
    ),
    pytest.param(DPO, {}, lambda: dpo_reference(CLOSE, 21, False), id="dpo-defaults"),
    pytest.param(BBP, dict(_6876_length=4), lambda: bbp_reference(HIGH, LOW, CLOSE, 4), id="bull-bear-power"),
    pytest.param(
        MOM,
        dict(_6905_src=SRC, _6906_length=3),
        lambda: [x - back(SRC, i, 3) for i, x in enumerate(SRC)],
        id="momentum",
    ),
    # A source list shorter than the bars: the bars past its end see NaN.
    pytest.param(
        MACD,
        dict(_6799_src=SRC[:200], _6800_short_length=3, _6801_long_length=6),
        lambda: two_averages(ema(SRC[:200] + [NAN] * 100, 3), ema(SRC[:200] + [NAN] * 100, 6), lambda a, b: a - b),
        id="macd-short-list",
    ),
]


def test_history_continues_after_a_reset():
    ctx = make_ctx(WALK[:40])
    obj = MOM(ctx)
    first = obj.collect(_6905_src=SRC[:40], _6906_length=3)
    ctx.reset()
    second = obj.collect(_6905_src=SRC[:40], _6906_length=3)
    # The fourth value back now reaches into the first pass.
    joined = SRC[:40] + SRC[:40]
    assert_values(first + second, [x - back(joined, i, 3) for i, x in enumerate(joined)])
