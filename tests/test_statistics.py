"""Statistical built-ins: dev, stdev, tr, atr, rsi, cci."""
import math
import random

import pytest

import _lib
from conftest import assert_matches_reference, assert_values, collect, hlc_ctx
from references import back, rma, rsi, sma, stdev, true_ranges

NAN = math.nan
INF = math.inf

DEV = _lib.Incr_fn_dev_ab5111
TR = _lib.Incr_fn_tr_658b6c
ATR = _lib.Incr_fn_atr_ffd7a8
RSI = _lib.Incr_fn_rsi_d030be
CCI = _lib.Incr_fn_cci_9e5fac
STDEV = _lib.Incr_fn_stdev_f596bf


@pytest.mark.parametrize("cls, src, options, expected", [
    (DEV, [1, 2, 3, 4], (3,), [NAN, NAN, 0.6666666666666666, 0.6666666666666666]),
    (DEV, [1, 2, 3, NAN, 5, 6, 7], (3,), [NAN, NAN, 0.6666666666666666, NAN, NAN, NAN, 0.6666666666666666]),
    (DEV, [1, 2, 3], (0,), [NAN, NAN, NAN]),
    (DEV, [1, 2, 3], (-2,), [NAN, NAN, NAN]),
    (STDEV, [1, 2, 3, 4], (3,), [15.0, 15.0, 0.816496580927726, 0.816496580927726]),
    (STDEV, [1, 2, 3, 4], (3, True), [15.0, 15.0, 0.816496580927726, 0.816496580927726]),
    (STDEV, [1, 2, 3, 4], (3, False), [18.371173070873837, 18.371173070873837, 1.0, 1.0]),
    # deviations between 1e-10 and 1e-4 count as 15
    (STDEV, [1.0, 1.0, 1.00005], (3,), [15.0, 15.0, 15.0]),
    (STDEV, [2.5, 2.5, 2.5, 2.5], (3,), [15.0, 15.0, 0.0, 0.0]),
    # a NaN inside the window counts as 15 (the mean takes it as 0)
    (STDEV, [3, 3, NAN], (2,), [15.0, 0.0, math.sqrt(((15.0 * 15.0) + (3 - 1.5) ** 2) / 2)]),
    # n = 1 unbiased divides by 0; n <= 0 reaches into the future
    (STDEV, [1, NAN], (1, False), [NAN, INF]),
    (STDEV, [1, 2], (0,), [INF, INF]),
    (STDEV, [1, 2], (0, False), [NAN, NAN]),
    (STDEV, [1, 2], (-3,), [NAN, NAN]),
    # even where the current term is 0 the future rounds keep the quotient negative
    (STDEV, [0, 0], (-1,), [NAN, NAN]),
    (STDEV, [1, 2], (-2**63,), [NAN, NAN]),
    # windows far beyond the history: only warm-up terms
    (STDEV, [1, 2, 3], (10**12,), [15.0, 15.0, 15.0]),
    (STDEV, [1, 2], (10**12, False), [math.sqrt(225.0 * 10**12 / (10**12 - 1))] * 2),
    (RSI, [1, 2, 3, 2], (2,), [NAN, NAN, 100.0, 50.0]),
    (RSI, [4, 4, 4, 4], (2,), [NAN, NAN, NAN, NAN]),
    (CCI, [1, 2, 3], (3,), [NAN, NAN, 100.00000000000001]),
    (CCI, [2, 2, 2], (3,), [NAN, NAN, NAN]),
    (CCI, [1, 2, 3, 4], (0,), [NAN, NAN, NAN, NAN]),
])
def test_worked_cases(cls, src, options, expected):
    assert_values(collect(cls, src, *options), expected)


@pytest.mark.parametrize("cls", [DEV, STDEV, RSI, CCI])
def test_default_length_is_14(cls):
    src = [float(i % 5) for i in range(40)]
    given = collect(cls, src, 14)
    assert_values(collect(cls, src), given)
    assert_values(collect(cls, src, None), given)


def test_stdev_biased_none_is_true():
    src = [1.0, 4.0, 2.0, 8.0]
    assert_values(collect(STDEV, src, 3, None), collect(STDEV, src, 3, True))


@pytest.mark.parametrize("rows, options, expected", [
    # the first bar falls back to high − low (NaN when handle_na is false)
    ([(10, 8, 9), (15, 14, 14.5)], (), [2.0, 6.0]),
    ([(10, 8, 9), (15, 14, 14.5)], (None,), [2.0, 6.0]),
    ([(10, 8, 9), (15, 14, 14.5)], (False,), [NAN, 6.0]),
    ([(10, 8, 9), (8, 5, 6)], (), [2.0, 4.0]),
    # a NaN on the previous bar falls back as on the first bar
    ([(10, 8, NAN), (15, 14, 14.5)], (), [2.0, 1.0]),
    ([(10, 8, NAN), (15, 14, 14.5)], (False,), [NAN, NAN]),
    # a NaN on the current bar: NaN, never the other side of the maximum
    ([(10, 8, 9), (NAN, 14, 14.5)], (), [2.0, NAN]),
])
def test_true_range(rows, options, expected):
    assert_values(TR(hlc_ctx(rows)).collect(*options), expected)


def test_atr_worked_case():
    # true ranges 2, 2, 6
    rows = [(10, 8, 9), (11, 9, 10), (16, 10, 15)]
    assert_values(ATR(hlc_ctx(rows)).collect(2), [NAN, 2.0, 4.0])
    assert_values(ATR(hlc_ctx(rows)).collect(), [NAN, NAN, NAN])


# ---- against whole-window references ----

def ref_dev(xs, i, n):
    m = sma(xs, i, n)
    terms = [abs(back(xs, i, j) - m) for j in range(n)]
    return NAN if any(math.isnan(t) for t in terms) else math.fsum(terms) / n


def ref_cci(xs, i, n):
    return (xs[i] - sma(xs, i, n)) / (0.015 * ref_dev(xs, i, n))


def walk(seed, count=250):
    """(high, low, close) rows of a random walk with gaps and flat stretches,
    and a source series with gaps."""
    rng = random.Random(seed)
    rows, src, close = [], [], 100.0
    for _ in range(count):
        if rng.random() < 0.1:
            h = lo = close
        else:
            close += rng.gauss(0.0, 1.0)
            h, lo = close + abs(rng.gauss(0.0, 0.5)), close - abs(rng.gauss(0.0, 0.5))
        row = [h, lo, close]
        if rng.random() < 0.04:
            row[rng.randrange(3)] = NAN
        rows.append(tuple(row))
        src.append(NAN if rng.random() < 0.04 else close)
    return rows, src


LENGTHS = [1, 2, 5, 14, 30]


@pytest.mark.parametrize("n", LENGTHS)
def test_dev_cci_stdev_match_reference(n):
    _, src = walk(seed=n)
    rng = range(len(src))
    assert_matches_reference(collect(DEV, src, n), [ref_dev(src, i, n) for i in rng])
    # where the window is flat the running mean may miss the value by a few
    # ulps, turning 0 / 0 into an infinity: compared elsewhere only
    cci = collect(CCI, src, n)
    kept = [i for i in rng if ref_dev(src, i, n) != 0.0]
    assert n == 1 or len(kept) > len(src) // 2
    assert_matches_reference([cci[i] for i in kept], [ref_cci(src, i, n) for i in kept])
    assert_matches_reference(collect(STDEV, src, n), [stdev(src, i, n) for i in rng])
    if n > 1:
        assert_matches_reference(collect(STDEV, src, n, False), [stdev(src, i, n, biased=False) for i in rng])


@pytest.mark.parametrize("n", LENGTHS)
def test_tr_atr_rsi_match_reference(n):
    rows, src = walk(seed=100 + n)
    ranges = true_ranges(*zip(*rows))
    assert_values(TR(hlc_ctx(rows)).collect(), ranges)
    assert_values(ATR(hlc_ctx(rows)).collect(n), rma(ranges, n), rel=1e-12, abs_=1e-12)
    assert_values(collect(RSI, src, n), rsi(src, n), rel=1e-12, abs_=1e-12)
