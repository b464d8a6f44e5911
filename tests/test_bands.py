"""Bands, channels and stops: Bollinger bands, width and %B, Donchian channel,
Chande Kroll stop, supertrend, choppiness index, relative volatility index."""

import math
import statistics

import pytest

import _lib
from conftest import assert_matches_reference, assert_values, collect_rows, columns, flat_rows, hl_rows, make_ctx
from references import (
    CLEAN,
    NAN,
    SIX_BARS,
    WALK,
    atr,
    back,
    div,
    ema,
    first_valid,
    gappy_source,
    highest,
    isnan,
    log10,
    lowest,
    nz,
    random_walk,
    rma,
    sma,
    stdev,
    true_ranges,
    window_sum,
)

BANDS = _lib.Incr_fn_bollinger_bands_32acba
WIDTH = _lib.Incr_fn_bollinger_bands_width_8baf21
PCT_B = _lib.Incr_fn_bollinger_bands_pct_b_6fc98c
DONCHIAN = _lib.Incr_fn_donchian_channel_9d2e10
CHANDE = _lib.Incr_fn_chande_kroll_stop_5bcc8e
SUPERTREND = _lib.Incr_fn_supertrend_d581dc
CHOP = _lib.Incr_fn_choppiness_index_d4614b
RVI = _lib.Incr_fn_relative_volatility_index_b22a18


def midpoints(rows):
    return [(h + lo) / 2 for _, h, lo, _, _ in rows]


# ---- worked cases ----

WORKED = [
    pytest.param(BANDS, flat_rows(2), dict(_6748_src=[1.0, 3.0], _6749_length=2), [(NAN, NAN), (4.0, 0.0)], id="bands"),
    pytest.param(WIDTH, flat_rows(2), dict(_6739_src=[1.0, 3.0], _6740_length=2), [NAN, 200.0], id="width"),
    pytest.param(PCT_B, flat_rows(2), dict(_6730_src=[1.0, 3.0], _6731_length=2), [NAN, 0.75], id="pct_b"),
    pytest.param(
        BANDS, flat_rows(2), dict(_6748_src=[5.0, 5.0], _6749_length=2), [(NAN, NAN), (5.0, 5.0)], id="bands-constant"
    ),
    pytest.param(WIDTH, flat_rows(2), dict(_6739_src=[5.0, 5.0], _6740_length=2), [NAN, 0.0], id="width-constant"),
    pytest.param(PCT_B, flat_rows(2), dict(_6730_src=[5.0, 5.0], _6731_length=2), [NAN, NAN], id="pct_b-constant"),
    # A deviation below 1e-4 counts as itself: bands 4e-5 apart.
    pytest.param(
        BANDS,
        flat_rows(2),
        dict(_6748_src=[1.0, 1.00002], _6749_length=2),
        [(NAN, NAN), (1.00003, 0.9999900000000002)],
        id="bands-tiny-deviation",
    ),
    pytest.param(
        BANDS,
        flat_rows(2),
        dict(_6748_src=[1.0, 3.0], _6749_length=2, _6750_mult=0.0),
        [(NAN, NAN), (2.0, 2.0)],
        id="bands-mult-0",
    ),
    pytest.param(
        BANDS,
        flat_rows(2),
        dict(_6748_src=[1.0, 3.0], _6749_length=2, _6750_mult=None),
        [(NAN, NAN), (4.0, 0.0)],
        id="bands-mult-None",
    ),
    pytest.param(
        DONCHIAN,
        hl_rows([11, 12, 13, 16], [9, 10, 11, 12]),
        dict(_6794_length=3),
        [(NAN, NAN, NAN)] * 2 + [(13.0, 9.0, 11.0), (16.0, 10.0, 13.0)],
        id="donchian",
    ),
    # By hand: src 10, 11, 12, 14, 16.5, 14; true ranges 2, 2, 2, 4, 3, 6, so
    # the atr(2) is NaN, 2, 2, 3, 3, 4.5 and the raw bands src ± atr. Bar 0:
    # NaN bands fall back to the nz'd previous ones, 0, direction 1. Bar 1:
    # bands 13 and 9 stand (the previous atr is NaN: direction 1, value 13).
    # Bar 2: the upper band 14 stays at 13, close 12 is not above it. Bar 3:
    # lower 11, upper 17 stays at 13, close 15 breaks it: direction −1, value
    # the lower band 11. Bar 4: lower 13.5, close 17 stays above it. Bar 5:
    # lower 9.5 stays at 13.5, upper 18.5 (below 19.5); close 12 falls under
    # 13.5: direction 1, value 18.5.
    pytest.param(
        SUPERTREND,
        SIX_BARS,
        dict(_6719_src=midpoints(SIX_BARS), _6720_factor=1.0, _6721_atr_period=2),
        [(0.0, 1), (13.0, 1), (13.0, 1), (11.0, -1), (13.5, -1), (18.5, 1)],
        id="supertrend",
    ),
    pytest.param(
        CHOP,
        [(10.0, 11.0, 9.0, 10.0, 1.0), (11.0, 12.0, 10.0, 11.0, 1.0), (12.0, 13.0, 11.0, 12.0, 1.0)],
        dict(_6772_length=3),
        [NAN, NAN, 100 * math.log10(6 / 4) / math.log10(3)],
        id="choppiness",
    ),
    # The deviation is NaN on the first evaluation, so each average is seeded
    # on the third: (0.5 + 0.0) / 2 upward, (0.0 + 0.25) / 2 downward.
    pytest.param(
        RVI, flat_rows(3), dict(_6813_src=[1.0, 2.0, 1.5], _6814_length=2), [NAN, NAN, 100 * (0.25 / 0.375)], id="rvi"
    ),
]


@pytest.mark.parametrize("cls, rows, kwargs, expected", WORKED)
def test_worked_cases(cls, rows, kwargs, expected):
    assert_values(collect_rows(cls, rows, **kwargs), expected)


@pytest.mark.parametrize("src", [None, [100.0, NAN, -3.0, 7.0], [1.0]])
def test_donchian_never_reads_src(src):
    rows = hl_rows([11, 12, 13, 16], [9, 10, 11, 12])
    kwargs = {} if src is None else dict(_6793_src=src)
    assert_values(collect_rows(DONCHIAN, rows, _6794_length=3, **kwargs), collect_rows(DONCHIAN, rows, _6794_length=3))


@pytest.mark.parametrize("atr_length, stop_length", [(2, 3), (3, 2)])
def test_chande_kroll_stop_waits_for_the_longer_window(atr_length, stop_length):
    got = collect_rows(CHANDE, SIX_BARS, _6761_atr_length=atr_length, _6763_stop_length=stop_length)
    assert first_valid(got) == 3
    assert not any(isnan(v) for v in got[2])


# ---- supertrend without a period or a factor ----


@pytest.mark.parametrize("period", [{}, dict(_6721_atr_period=None)], ids=["omitted", "None"])
def test_supertrend_without_period_is_the_adjusted_upper_band(period):
    # A NaN close on bar 2: the band after it falls back to 0.0.
    rows = list(SIX_BARS)
    rows[2] = rows[2][:3] + (NAN, rows[2][4])
    got = collect_rows(SUPERTREND, rows, _6719_src=midpoints(rows), _6720_factor=1.0, **period)
    assert [d for _, d in got] == [1] * 6
    assert_values([v for v, _ in got], [0.0, NAN, NAN, 0.0, NAN, NAN])


def test_supertrend_without_factor_starts_at_zero():
    got = collect_rows(SUPERTREND, SIX_BARS, _6719_src=midpoints(SIX_BARS), _6721_atr_period=2)
    assert got[0] == (0.0, 1)
    assert all(d in (1, -1) for _, d in got)


@pytest.mark.parametrize("method", ["next", "collect"])
def test_supertrend_factor_none_is_refused(method):
    obj = SUPERTREND(make_ctx(SIX_BARS))
    with pytest.raises(TypeError) as info:
        getattr(obj, method)(_6720_factor=None)
    assert str(info.value).startswith("argument '_6720_factor': ")
    assert isinstance(info.value.__cause__, TypeError)


def test_supertrend_factor_is_one_float_in_next():
    ctx = make_ctx(SIX_BARS)
    obj = SUPERTREND(ctx)
    got = []
    for row, src in zip(SIX_BARS, midpoints(SIX_BARS)):
        ctx.next()
        got.append(obj.next(src, 1.0, 2))
    assert got == [(0.0, 1), (13.0, 1), (13.0, 1), (11.0, -1), (13.5, -1), (18.5, 1)]


# ---- choppiness without a usable scale ----


def test_choppiness_length_one_divides_by_zero():
    got = collect_rows(CHOP, SIX_BARS, _6772_length=1)
    assert not any(math.isfinite(v) for v in got)


def test_choppiness_of_flat_bars_is_nan():
    assert_values(collect_rows(CHOP, flat_rows(5), _6772_length=3), [NAN] * 5)


def test_rvi_puts_an_unchanged_src_on_the_downward_side():
    # n = 3 on 1, 2, 4, 4, 3: the upward part is NaN, s3, 0, 0 from the
    # second evaluation and the downward part 0, 0, s4, s5; the downward
    # average is seeded on the 4th evaluation, the upward one on the 5th.
    s3, s4, s5 = (statistics.pstdev(w) for w in ([1, 2, 4], [2, 4, 4], [4, 4, 3]))
    up = s3 / 3
    down = 0.5 * (s4 / 3) + 0.5 * s5
    got = collect_rows(RVI, flat_rows(5), _6813_src=[1.0, 2.0, 4.0, 4.0, 3.0], _6814_length=3)
    assert_matches_reference(got, [NAN] * 4 + [100 * up / (up + down)])


@pytest.mark.parametrize("seed", range(6))
@pytest.mark.parametrize("n", [2, 3, 6, 14])
def test_rvi_first_value(seed, n):
    # With valid inputs the deviation is NaN on the first n − 1 evaluations
    # and hands its NaN to the upward part on rising ones and to the downward
    # part on the others, so the first value comes on evaluation
    # 2n − 1 − min(r, f), r and f counting those among the 2nd to the (n − 1)th.
    closes = columns(random_walk(seed=seed, count=3 * n, gap_rate=0.0, flat_rate=0.2))[3]
    rising = sum(closes[i] > closes[i - 1] for i in range(1, n - 1))
    others = max(n - 2, 0) - rising
    values = collect_rows(RVI, flat_rows(len(closes)), _6813_src=closes, _6814_length=n)
    assert first_valid(values) == 2 * n - 1 - min(rising, others)
    assert not any(isnan(v) for v in values[2 * n - 2 :])


def test_rvi_without_src_is_nan():
    assert all(isnan(v) for v in collect_rows(RVI, CLEAN))


# ---- a src list shorter than the bars ----

SHORT_SRC = [
    pytest.param(BANDS, "_6748_src", dict(_6749_length=5), id="bands"),
    pytest.param(WIDTH, "_6739_src", dict(_6740_length=5), id="width"),
    pytest.param(PCT_B, "_6730_src", dict(_6731_length=5), id="pct_b"),
    pytest.param(DONCHIAN, "_6793_src", dict(_6794_length=5), id="donchian"),
    pytest.param(SUPERTREND, "_6719_src", dict(_6720_factor=2.0, _6721_atr_period=3), id="supertrend"),
    pytest.param(RVI, "_6813_src", dict(_6814_length=5), id="rvi"),
]


@pytest.mark.parametrize("cls, src_key, kwargs", SHORT_SRC)
def test_bars_past_the_end_of_src_see_nan(cls, src_key, kwargs):
    rows = random_walk(seed=5, count=30, gap_rate=0.0)
    src = columns(rows)[3]
    short = collect_rows(cls, rows, **{src_key: src[:20]}, **kwargs)
    assert_values(short, collect_rows(cls, rows, **{src_key: src[:20] + [NAN] * 10}, **kwargs))
    assert_values(short[:20], collect_rows(cls, rows[:20], **{src_key: src}, **kwargs))


# ---- slow references over a random walk with gaps ----

OPEN, HIGH, LOW, CLOSE, VOLUME = columns(WALK)
SRC = gappy_source(7, CLOSE)


def at(src, i):
    return src[i] if i < len(src) else NAN


def bollinger(src, n, mult):
    """(basis, half-width) per evaluation."""
    return [(sma(src, i, n), mult * stdev(src, i, n)) for i in range(len(src))]


def ref_bands(src, n=20, mult=2.0):
    return [(NAN, NAN) if isnan(b) or isnan(d) else (d + b, b - d) for b, d in bollinger(src, n, mult)]


def ref_width(src, n=20, mult=2.0):
    return [100.0 * div((d + b) - (b - d), b) for b, d in bollinger(src, n, mult)]


def ref_pct_b(src, n=20, mult=2.0):
    return [div(x - (b - d), (d + b) - (b - d)) for x, (b, d) in zip(src, bollinger(src, n, mult))]


def ref_donchian(n=20):
    out = []
    for i in range(len(HIGH)):
        hi, lo = highest(HIGH, i, n), lowest(LOW, i, n)
        out.append((hi, lo, 0.5 * (lo + hi)))
    return out


def ref_chande(p=10, coeff=1.0, q=9):
    a = atr(HIGH, LOW, CLOSE, p)
    high_stop = [highest(HIGH, i, p) - coeff * a[i] for i in range(len(a))]
    low_stop = [lowest(LOW, i, p) + coeff * a[i] for i in range(len(a))]
    return [(highest(high_stop, i, q), lowest(low_stop, i, q)) for i in range(len(a))]


def ref_supertrend(src, factor=NAN, period=None):
    a = atr(HIGH, LOW, CLOSE, period) if period is not None else [NAN] * len(CLOSE)
    upper, lower, value, out = [], [], [], []
    for i in range(len(CLOSE)):
        x = at(src, i)
        u, lo = x + factor * a[i], x - factor * a[i]
        pu, pl = nz(back(upper, i, 1)), nz(back(lower, i, 1))
        prev_close = back(CLOSE, i, 1)
        if not (pl < lo or prev_close < pl):
            lo = pl
        if not (u < pu or pu < prev_close):
            u = pu
        if isnan(back(a, i, 1)):
            d = 1
        elif back(value, i, 1) == pu:
            d = -1 if CLOSE[i] > u else 1
        else:
            d = 1 if CLOSE[i] < lo else -1
        upper.append(u)
        lower.append(lo)
        value.append(lo if d == -1 else u)
        out.append((value[-1], d))
    return out


def ref_chop(n=14):
    tr = rma(true_ranges(HIGH, LOW, CLOSE), 1)
    return [
        div(100.0 * log10(div(window_sum(tr, i, n), highest(HIGH, i, n) - lowest(LOW, i, n))), log10(n))
        for i in range(len(tr))
    ]


def ref_rvi(src, n=14, count=None):
    xs = [at(src, i) for i in range(len(CLOSE) if count is None else count)]
    s = [stdev(xs, i, n) for i in range(len(xs))]
    change = [x - back(xs, i, 1) for i, x in enumerate(xs)]
    up = ema([s[i] if isnan(c) or c > 0 else 0.0 for i, c in enumerate(change)], n)
    down = ema([0.0 if back(xs, i, 1) < xs[i] else s[i] for i in range(len(xs))], n)
    return [100.0 * div(u, u + d) for u, d in zip(up, down)]


REFERENCES = [
    pytest.param(BANDS, dict(_6748_src=SRC), lambda: ref_bands(SRC), id="bands"),
    pytest.param(
        BANDS, dict(_6748_src=SRC, _6749_length=5, _6750_mult=1.5), lambda: ref_bands(SRC, 5, 1.5), id="bands-5"
    ),
    pytest.param(WIDTH, dict(_6739_src=SRC), lambda: ref_width(SRC), id="width"),
    pytest.param(
        WIDTH, dict(_6739_src=SRC, _6740_length=7, _6741_mult=3.0), lambda: ref_width(SRC, 7, 3.0), id="width-7"
    ),
    pytest.param(PCT_B, dict(_6730_src=SRC), lambda: ref_pct_b(SRC), id="pct_b"),
    pytest.param(PCT_B, dict(_6730_src=SRC, _6731_length=4), lambda: ref_pct_b(SRC, 4), id="pct_b-4"),
    pytest.param(DONCHIAN, {}, ref_donchian, id="donchian"),
    pytest.param(DONCHIAN, dict(_6793_src=SRC, _6794_length=5), lambda: ref_donchian(5), id="donchian-5"),
    pytest.param(CHANDE, {}, ref_chande, id="chande"),
    pytest.param(
        CHANDE,
        dict(_6761_atr_length=3, _6762_atr_coeff=2.5, _6763_stop_length=5),
        lambda: ref_chande(3, 2.5, 5),
        id="chande-3-5",
    ),
    pytest.param(
        CHANDE,
        dict(_6761_atr_length=5, _6762_atr_coeff=0.5, _6763_stop_length=2),
        lambda: ref_chande(5, 0.5, 2),
        id="chande-5-2",
    ),
    pytest.param(
        SUPERTREND,
        dict(_6719_src=SRC, _6720_factor=3.0, _6721_atr_period=10),
        lambda: ref_supertrend(SRC, 3.0, 10),
        id="supertrend",
    ),
    pytest.param(
        SUPERTREND,
        dict(_6719_src=SRC, _6720_factor=1.5, _6721_atr_period=3),
        lambda: ref_supertrend(SRC, 1.5, 3),
        id="supertrend-1.5-3",
    ),
    pytest.param(
        SUPERTREND,
        dict(_6719_src=SRC, _6721_atr_period=5),
        lambda: ref_supertrend(SRC, period=5),
        id="supertrend-no-factor",
    ),
    pytest.param(
        SUPERTREND, dict(_6719_src=SRC, _6720_factor=2.0), lambda: ref_supertrend(SRC, 2.0), id="supertrend-no-period"
    ),
    pytest.param(CHOP, {}, ref_chop, id="choppiness"),
    pytest.param(CHOP, dict(_6772_length=5), lambda: ref_chop(5), id="choppiness-5"),
    pytest.param(RVI, dict(_6813_src=SRC), lambda: ref_rvi(SRC), id="rvi"),
    pytest.param(RVI, dict(_6813_src=SRC, _6814_length=5), lambda: ref_rvi(SRC, 5), id="rvi-5"),
]
