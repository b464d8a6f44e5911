"""Range and RSI oscillators: Williams %R, stochastic RSI, ultimate oscillator,
relative vigor index, Connors RSI, Aroon, balance of power."""

import math

import pytest

import _lib
from conftest import assert_matches_reference, assert_values, collect_rows, columns, flat_rows, hl_rows, make_ctx
from references import NAN, UNSETTLED, WALK, back, div, gappy_source, highest, isnan, lowest, nmax, rsi, sma, window_sum

WILLIAMS = _lib.Incr_fn_williams_pct_r_73e9b8
STOCH_RSI = _lib.Incr_fn_stochastic_rsi_1581f9
ULTIMATE = _lib.Incr_fn_ultimate_oscillator_78eef6
VIGOR = _lib.Incr_fn_relative_vigor_index_6c9f08
CONNORS = _lib.Incr_fn_connors_rsi_91e451
AROON = _lib.Incr_fn_aroon_7db472
BOP = _lib.Incr_fn_balance_of_power_937a36

INF = math.inf


def swma(xs, i):
    x0, x1, x2, x3 = (back(xs, i, k) for k in range(4))
    return ((x3 / 6 + (x2 + x2) / 6) + (x1 + x1) / 6) + x0 / 6


# ---- worked cases ----

WINDOW = hl_rows([5.0, 7.0, 6.0], [1.0, 2.0, 3.0])

WORKED = [
    pytest.param(
        WILLIAMS, WINDOW, dict(_6858_src=[0.0, 0.0, 7.0], _6859_length=3), [NAN, NAN, 0.0], id="williams-at-the-high"
    ),
    pytest.param(
        WILLIAMS, WINDOW, dict(_6858_src=[0.0, 0.0, 1.0], _6859_length=3), [NAN, NAN, -100.0], id="williams-at-the-low"
    ),
    pytest.param(
        WILLIAMS, WINDOW, dict(_6858_src=[0.0, 0.0, 4.0], _6859_length=3), [NAN, NAN, -50.0], id="williams-inside"
    ),
    pytest.param(
        WILLIAMS, flat_rows(3), dict(_6858_src=[5.0, 5.0, 5.0], _6859_length=2), [NAN, NAN, NAN], id="williams-flat"
    ),
    pytest.param(
        WILLIAMS, flat_rows(2), dict(_6858_src=[5.0, 6.0], _6859_length=2), [NAN, INF], id="williams-flat-above"
    ),
    # Buying pressure 1 and true range 2 on every bar after the first.
    pytest.param(
        ULTIMATE,
        [(10.0, 11.0, 9.0, 10.0, 1.0)] * 3,
        dict(_6833_fast_length=1, _6834_medium_length=1, _6835_slow_length=1),
        [NAN, 50.0, 50.0],
        id="ultimate",
    ),
    pytest.param(
        VIGOR,
        [(0.0, 2.0, 0.0, 1.0, 1.0), (0.0, 4.0, 0.0, 2.0, 1.0), (1.0, 3.0, 0.0, 0.0, 1.0), (0.0, 5.0, 0.0, 3.0, 1.0)],
        dict(_6811_length=1),
        [NAN, NAN, NAN, swma([1.0, 2.0, -1.0, 3.0], 3) / swma([2.0, 4.0, 3.0, 5.0], 3)],
        id="vigor",
    ),
    pytest.param(
        AROON,
        hl_rows([1.0, 3.0, 2.0, NAN], [1.0, 1.0, 1.0, 1.0]),
        dict(_6717_length=2),
        [(NAN, NAN), (NAN, NAN), (50.0, 0.0), (100.0, 0.0)],
        id="aroon",
    ),
    pytest.param(
        AROON, hl_rows([1.0, 3.0, 2.0], [1.0, 0.0, 2.0]), dict(_6717_length=0), [(NAN, NAN)] * 3, id="aroon-length-0"
    ),
    pytest.param(
        BOP,
        [(1.0, 2.0, 0.0, 2.0, 1.0), (1.0, 2.0, 2.0, 3.0, 1.0), (3.0, 2.0, 2.0, 1.0, 1.0), (1.0, 2.0, 2.0, 1.0, 1.0)],
        {},
        [0.5, INF, -INF, NAN],
        id="balance-of-power",
    ),
]


@pytest.mark.parametrize("cls, rows, kwargs, expected", WORKED)
def test_worked_cases(cls, rows, kwargs, expected):
    assert_values(collect_rows(cls, rows, **kwargs), expected)


RISING = [100.0 + i for i in range(60)]


def test_stochastic_rsi_of_a_steady_rise_is_undefined():
    # The RSI stays at 100, so every window of it is flat.
    values = collect_rows(STOCH_RSI, flat_rows(60), _6820_src=RISING)
    assert all(isnan(k) and isnan(d) for k, d in values)


# ---- slow whole-window references ----

SRC = gappy_source(13, [c for _, _, _, c, _ in WALK])
OPEN, HIGH, LOW, CLOSE, _ = columns(WALK)


def nmin(a, b):
    return NAN if isnan(a) or isnan(b) else (a if a <= b else b)


def williams_reference(src, high, low, n):
    out = []
    for i, x in enumerate(src):
        hh, ll = highest(high, i, n), lowest(low, i, n)
        out.append(div(100.0 * (x - hh), hh - ll))
    return out


def stoch_rsi_reference(src, n_s, n_r, n_k, n_d):
    r = rsi(src, n_r)
    stoch = [div(100.0 * (r[i] - lowest(r, i, n_s)), highest(r, i, n_s) - lowest(r, i, n_s)) for i in range(len(r))]
    k = [sma(stoch, i, n_k) for i in range(len(stoch))]
    return [(k[i], sma(k, i, n_d)) for i in range(len(k))]


def ultimate_reference(high, low, close, lengths):
    bp, tr = [], []
    for i in range(len(close)):
        c1 = back(close, i, 1)
        m = nmin(low[i], c1)
        bp.append(close[i] - m)
        tr.append(nmax(high[i], c1) - m)
    out = []
    for i in range(len(close)):
        a_f, a_m, a_l = (div(window_sum(bp, i, n), window_sum(tr, i, n)) for n in lengths)
        out.append(100.0 * ((4.0 * a_f + 2.0 * a_m) + a_l) / 7.0)
    return out


def vigor_reference(open_, high, low, close, n):
    co = [c - o for o, c in zip(open_, close)]
    hl = [h - lo for h, lo in zip(high, low)]
    w_co = [swma(co, i) for i in range(len(co))]
    w_hl = [swma(hl, i) for i in range(len(hl))]
    out = []
    for i in range(len(co)):
        den = window_sum(w_hl, i, n)
        emptied = not isnan(den) and all(isnan(back(w_hl, i, j)) for j in range(n))
        out.append(UNSETTLED if emptied else div(window_sum(w_co, i, n), den))
    return out


def streaks(src):
    out = []
    for i, x in enumerate(src):
        p = back(out, i, 1)
        x1 = back(src, i, 1)
        if x == x1:
            out.append(0.0)
        elif x1 < x:
            out.append(p + 1.0 if p > 0 else 1.0)
        else:
            out.append(p - 1.0 if p < 0 else -1.0)
    return out


def percent_rank(xs, i, n, bar_index):
    """The share of the previous n values that are lower than or equal to the
    current one, from bar index n on."""
    if n < 1 or bar_index < n or isnan(xs[i]):
        return NAN
    count = sum(1 for k in range(1, n + 1) if back(xs, i, k) <= xs[i])
    return 100.0 * count / n


def connors_reference(src, n_r, n_u, n_c, first_bar=0):
    a = rsi(src, n_r)
    b = rsi(streaks(src), n_u)
    rates = [div(100.0 * (x - back(src, i, 1)), back(src, i, 1)) for i, x in enumerate(src)]
    return [((a[i] + b[i]) + percent_rank(rates, i, n_c, first_bar + i)) / 3.0 for i in range(len(src))]


def aroon_offset(xs, i, w, better):
    """The offset of the window's extreme, ties to the oldest; None during the
    warm-up; 0 when the current value is NaN."""
    if i + 1 < w:
        return None
    best, extreme = 0, xs[i]
    for k in range(1, w):
        v = back(xs, i, k)
        if not isnan(v) and not isnan(extreme) and better(v, extreme):
            best, extreme = k, v
    return best


def aroon_reference(high, low, n):
    def line(offset):
        return NAN if offset is None else (n - offset) * 100 / n

    return [
        (
            line(aroon_offset(high, i, n + 1, lambda v, e: v >= e)),
            line(aroon_offset(low, i, n + 1, lambda v, e: v <= e)),
        )
        for i in range(len(high))
    ]


REFERENCES = [
    pytest.param(
        WILLIAMS, dict(_6858_src=SRC, _6859_length=5), lambda: williams_reference(SRC, HIGH, LOW, 5), id="williams"
    ),
    pytest.param(WILLIAMS, dict(_6858_src=SRC), lambda: williams_reference(SRC, HIGH, LOW, 14), id="williams-defaults"),
    pytest.param(
        STOCH_RSI,
        dict(_6820_src=SRC, _6821_stoch_length=6, _6822_rsi_length=5, _6823_k=2, _6824_d=4),
        lambda: stoch_rsi_reference(SRC, 6, 5, 2, 4),
        id="stochastic-rsi",
    ),
    pytest.param(
        STOCH_RSI, dict(_6820_src=SRC), lambda: stoch_rsi_reference(SRC, 14, 14, 3, 3), id="stochastic-rsi-defaults"
    ),
    pytest.param(
        ULTIMATE,
        dict(_6833_fast_length=3, _6834_medium_length=5, _6835_slow_length=9),
        lambda: ultimate_reference(HIGH, LOW, CLOSE, (3, 5, 9)),
        id="ultimate",
    ),
    pytest.param(ULTIMATE, {}, lambda: ultimate_reference(HIGH, LOW, CLOSE, (7, 14, 28)), id="ultimate-defaults"),
    pytest.param(VIGOR, dict(_6811_length=4), lambda: vigor_reference(OPEN, HIGH, LOW, CLOSE, 4), id="vigor"),
    pytest.param(VIGOR, {}, lambda: vigor_reference(OPEN, HIGH, LOW, CLOSE, 14), id="vigor-defaults"),
    pytest.param(
        CONNORS,
        dict(_6779_src=SRC, _6780_rsi_length=4, _6781_up_down_length=3, _6782_roc_length=20),
        lambda: connors_reference(SRC, 4, 3, 20),
        id="connors",
    ),
    pytest.param(CONNORS, dict(_6779_src=SRC), lambda: connors_reference(SRC, 3, 2, 100), id="connors-defaults"),
    pytest.param(AROON, dict(_6717_length=6), lambda: aroon_reference(HIGH, LOW, 6), id="aroon"),
    pytest.param(AROON, {}, lambda: aroon_reference(HIGH, LOW, 14), id="aroon-defaults"),
    pytest.param(
        BOP, {}, lambda: [div(c - o, h - lo) for o, h, lo, c in zip(OPEN, HIGH, LOW, CLOSE)], id="balance-of-power"
    ),
]


# ---- Connors RSI ----


def test_connors_streak_rule():
    assert streaks([10.0, 11.0, 12.0, 12.0, 11.0, 10.0, 11.0]) == [-1.0, 1.0, 2.0, 0.0, -1.0, -2.0, 1.0]
    # RSI lengths of 1 turn each step into 100 (up), 0 (down) or NaN (flat);
    # the rank over 2 bars starts on bar index 2.
    values = collect_rows(
        CONNORS,
        flat_rows(7),
        _6779_src=[10.0, 11.0, 12.0, 12.0, 11.0, 10.0, 11.0],
        _6780_rsi_length=1,
        _6781_up_down_length=1,
        _6782_roc_length=2,
    )
    assert_values(values, [NAN, NAN, 200.0 / 3.0, NAN, 0.0, 0.0, 100.0])


def test_connors_rank_counts_equal_rates_as_lower():
    # Rates of exactly 100 on every bar: the previous ones tie with the current.
    values = collect_rows(
        CONNORS,
        flat_rows(4),
        _6779_src=[1.0, 2.0, 4.0, 8.0],
        _6780_rsi_length=1,
        _6781_up_down_length=1,
        _6782_roc_length=2,
    )
    assert_values(values, [NAN, NAN, 250.0 / 3.0, 100.0])


def test_connors_rank_counts_bar_indices_not_evaluations():
    # An object whose first bar is bar 30 ranks from its first evaluation on,
    # over a history it does not hold yet: the missing values count as not
    # lower.
    ctx = make_ctx(WALK[:80])
    for _ in range(30):
        ctx.next()
    src = SRC[:80]
    values = CONNORS(ctx).collect(_6779_src=src, _6780_rsi_length=4, _6781_up_down_length=3, _6782_roc_length=20)
    assert_matches_reference(values, connors_reference(src[30:], 4, 3, 20, first_bar=30))


@pytest.mark.parametrize("roc_length", [0, -3])
def test_connors_rank_of_an_empty_window_is_undefined(roc_length):
    values = collect_rows(CONNORS, WALK[:40], _6779_src=SRC[:40], _6782_roc_length=roc_length)
    assert all(isnan(v) for v in values)
