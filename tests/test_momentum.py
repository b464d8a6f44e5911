"""Smoothed momentum composites: trix, true strength index, know sure thing,
Coppock curve."""

import math

import pytest

import _lib
from conftest import assert_values, close_rows, collect_rows, columns, flat_rows, make_ctx
from references import NAN, WALK, back, div, ema, first_valid, gappy_source, isnan, random_walk, sma, wma

TRIX = _lib.Incr_fn_trix_afe93d
TSI = _lib.Incr_fn_true_strength_index_ea81e3
KST = _lib.Incr_fn_know_sure_thing_a5585c
COPPOCK = _lib.Incr_fn_coppock_curve_b994ba

INF = math.inf


RISING = [100.0 + i for i in range(80)]

# ---- worked cases ----

WORKED = [
    pytest.param(
        TRIX,
        close_rows([100.0, 110.0]),
        dict(_6909_length=1),
        [NAN, 10000.0 * (math.log(110.0) - math.log(100.0))],
        id="trix",
    ),
    # Lengths of 1 leave the change and its size unsmoothed: 100 × its sign.
    pytest.param(
        TSI,
        flat_rows(3),
        dict(_6911_src=[10.0, 12.0, 9.0], _6912_long_length=1, _6913_short_length=1),
        [NAN, 100.0, -100.0],
        id="tsi",
    ),
    pytest.param(
        COPPOCK,
        flat_rows(3),
        dict(_6788_src=[100.0, 110.0, 121.0], _6789_wma_length=2, _6790_long_roc_length=1, _6791_short_roc_length=1),
        [NAN, NAN, 20.0],
        id="coppock",
    ),
    # A zero one bar back: both rates are infinite.
    pytest.param(
        COPPOCK,
        flat_rows(3),
        dict(_6788_src=[0.0, 5.0, 0.0], _6789_wma_length=1, _6790_long_roc_length=1, _6791_short_roc_length=1),
        [NAN, INF, -200.0],
        id="coppock-zero-back",
    ),
    pytest.param(
        COPPOCK,
        flat_rows(3),
        dict(_6788_src=[0.0, 0.0, 1.0], _6789_wma_length=1, _6790_long_roc_length=1, _6791_short_roc_length=1),
        [NAN, NAN, INF],
        id="coppock-zero-over-zero",
    ),
    pytest.param(
        COPPOCK,
        flat_rows(3),
        dict(_6788_src=[1.0, 2.0, 3.0], _6789_wma_length=0, _6790_long_roc_length=1, _6791_short_roc_length=1),
        [NAN] * 3,
        id="coppock-wma-0",
    ),
    pytest.param(
        COPPOCK,
        flat_rows(3),
        dict(_6788_src=[1.0, 2.0, 3.0], _6789_wma_length=-2, _6790_long_roc_length=1, _6791_short_roc_length=1),
        [NAN] * 3,
        id="coppock-wma-negative",
    ),
    # Rates over 0 bars are 0 for every finite non-zero input.
    pytest.param(
        KST,
        flat_rows(3),
        dict(
            _6888_src=[5.0, -3.0, 2.5],
            _6889_roc_length1=0,
            _6890_roc_length2=0,
            _6891_roc_length3=0,
            _6892_roc_length4=0,
            _6893_sma_length1=1,
            _6894_sma_length2=1,
            _6895_sma_length3=1,
            _6896_sma_length4=1,
            _6897_sig_length=1,
        ),
        [(0.0, 0.0)] * 3,
        id="kst-roc-0",
    ),
    pytest.param(
        KST,
        flat_rows(3),
        dict(
            _6888_src=[1.0, 2.0, 4.0],
            _6889_roc_length1=1,
            _6890_roc_length2=1,
            _6891_roc_length3=1,
            _6892_roc_length4=1,
            _6893_sma_length1=1,
            _6894_sma_length2=1,
            _6895_sma_length3=1,
            _6896_sma_length4=1,
            _6897_sig_length=2,
        ),
        [(NAN, NAN), (1000.0, NAN), (1000.0, 1000.0)],
        id="kst-weights",
    ),
]


@pytest.mark.parametrize("cls, rows, kwargs, expected", WORKED)
def test_worked_cases(cls, rows, kwargs, expected):
    assert_values(collect_rows(cls, rows, **kwargs), expected)


def test_trix_reads_only_the_closes():
    a = collect_rows(TRIX, WALK, _6908_src=[1.0] * 300, _6909_length=3)
    b = collect_rows(TRIX, WALK, _6908_src=[NAN, -5.0], _6909_length=3)
    assert_values(a, b)
    assert_values(a, collect_rows(TRIX, WALK, _6909_length=3))


def test_trix_keeps_minus_infinity_after_a_zero_close():
    closes = RISING[:10] + [0.0] + RISING[:10]
    values = collect_rows(TRIX, close_rows(closes), _6909_length=2)
    assert first_valid(values) == 5
    assert not any(isnan(v) for v in values[4:10])
    assert values[10] == -INF
    assert all(isnan(v) for v in values[11:])


def test_tsi_is_nan_on_a_flat_series_and_100_on_a_plus_one_ramp():
    # A flat series has no change to smooth: 0 / 0.
    flat = collect_rows(TSI, flat_rows(45), _6911_src=[50.0] * 45)
    assert all(isnan(v) for v in flat)
    # A steady rise of 1 a bar: numerator and denominator smooth the same
    # series, so the index is exactly 100 from its 38th evaluation on.
    ramp = collect_rows(TSI, flat_rows(80), _6911_src=RISING)
    assert all(isnan(v) for v in ramp[:37])
    assert ramp[37:] == [100.0] * 43
    falling = collect_rows(TSI, flat_rows(80), _6911_src=RISING[::-1])
    assert falling[37:] == [-100.0] * 43


def test_tsi_stays_within_100_either_way():
    rows = random_walk(seed=3, gap_rate=0.0)
    values = collect_rows(TSI, rows, _6911_src=columns(rows)[3], _6912_long_length=5, _6913_short_length=3)
    assert sum(not isnan(v) for v in values) > len(values) // 2
    assert all(isnan(v) or -100.0 <= v <= 100.0 for v in values)


def test_kst_pair_comes_from_one_evaluation_in_next():
    ctx = make_ctx(close_rows(RISING[:60]))
    kst = KST(ctx)
    pairs = []
    for x in RISING[:53]:
        ctx.next()
        pairs.append(kst.next(x))
    assert all(isinstance(p, tuple) and len(p) == 2 for p in pairs)
    assert all(isnan(k) and isnan(s) for k, s in pairs[:44])
    assert all(not isnan(k) and isnan(s) for k, s in pairs[44:52])
    assert not isnan(pairs[52][0]) and not isnan(pairs[52][1])


# ---- slow whole-window references ----

SRC = gappy_source(11, [c for _, _, _, c, _ in WALK])
CLOSE = columns(WALK)[3]


def ln(v):
    """The C library's log: NaN below zero, -inf at zero."""
    if isnan(v) or v < 0:
        return NAN
    return -INF if v == 0 else math.log(v)


def roc(xs, i, r):
    past = back(xs, i, r)
    return div(100.0 * (xs[i] - past), past)


def trix_reference(close, n):
    e3 = ema(ema(ema([ln(c) for c in close], n), n), n)
    return [10000.0 * (e3[i] - back(e3, i, 1)) for i in range(len(e3))]


def tsi_reference(src, long_length, short_length):
    change = [x - back(src, i, 1) for i, x in enumerate(src)]
    p = ema(ema(change, long_length), short_length)
    q = ema(ema([abs(c) for c in change], long_length), short_length)
    return [100.0 * div(a, b) for a, b in zip(p, q)]


def kst_reference(src, rocs, smas, sig):
    count = len(src)
    averages = []
    for r, m in zip(rocs, smas):
        rates = [roc(src, i, r) for i in range(count)]
        averages.append([sma(rates, i, m) for i in range(count)])
    a1, a2, a3, a4 = averages
    k = [((a1[i] + (a2[i] + a2[i])) + 3.0 * a3[i]) + 4.0 * a4[i] for i in range(count)]
    return [(k[i], sma(k, i, sig)) for i in range(count)]


def coppock_reference(src, w, long_roc, short_roc):
    y = [roc(src, i, long_roc) + roc(src, i, short_roc) for i in range(len(src))]
    return [wma(y, i, w) for i in range(len(y))]


REFERENCES = [
    pytest.param(TRIX, dict(_6909_length=4), lambda: trix_reference(CLOSE, 4), id="trix"),
    pytest.param(TRIX, {}, lambda: trix_reference(CLOSE, 18), id="trix-defaults"),
    pytest.param(
        TSI, dict(_6911_src=SRC, _6912_long_length=7, _6913_short_length=3), lambda: tsi_reference(SRC, 7, 3), id="tsi"
    ),
    pytest.param(TSI, dict(_6911_src=SRC), lambda: tsi_reference(SRC, 25, 13), id="tsi-defaults"),
    pytest.param(
        KST,
        dict(
            _6888_src=SRC,
            _6889_roc_length1=2,
            _6890_roc_length2=3,
            _6891_roc_length3=5,
            _6892_roc_length4=7,
            _6893_sma_length1=3,
            _6894_sma_length2=2,
            _6895_sma_length3=4,
            _6896_sma_length4=5,
            _6897_sig_length=3,
        ),
        lambda: kst_reference(SRC, (2, 3, 5, 7), (3, 2, 4, 5), 3),
        id="kst",
    ),
    pytest.param(
        KST, dict(_6888_src=SRC), lambda: kst_reference(SRC, (10, 15, 20, 30), (10, 10, 10, 15), 9), id="kst-defaults"
    ),
    pytest.param(
        COPPOCK,
        dict(_6788_src=SRC, _6789_wma_length=4, _6790_long_roc_length=6, _6791_short_roc_length=3),
        lambda: coppock_reference(SRC, 4, 6, 3),
        id="coppock",
    ),
    pytest.param(
        COPPOCK,
        dict(_6788_src=SRC, _6789_wma_length=1, _6790_long_roc_length=2, _6791_short_roc_length=5),
        lambda: coppock_reference(SRC, 1, 2, 5),
        id="coppock-wma-1",
    ),
    pytest.param(
        COPPOCK,
        dict(_6788_src=[100.0 + i for i in range(100)]),
        lambda: coppock_reference([100.0 + i for i in range(100)] + [NAN] * 200, 10, 14, 11),
        id="coppock-short-list",
    ),
]
