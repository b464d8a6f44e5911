"""Statistical built-ins: dev, stdev, tr, atr, rsi, cci."""

import math
import statistics

import pytest

import _lib
from conftest import assert_matches_reference, assert_values, collect, columns, hlc_ctx
from references import back, gappy_source, random_walk, rma, rsi, sma, stdev, true_ranges

NAN = math.nan
INF = math.inf

DEV = _lib.Incr_fn_dev_ab5111
TR = _lib.Incr_fn_tr_658b6c
ATR = _lib.Incr_fn_atr_ffd7a8
RSI = _lib.Incr_fn_rsi_d030be
CCI = _lib.Incr_fn_cci_9e5fac
STDEV = _lib.Incr_fn_stdev_f596bf


@pytest.mark.parametrize(
    "cls, src, options, expected",
    [
        (DEV, [1, 2, 3, 4], (3,), [NAN, NAN, 0.6666666666666666, 0.6666666666666666]),
        (DEV, [1, 2, 3, NAN, 5, 6, 7], (3,), [NAN, NAN, 0.6666666666666666, NAN, NAN, NAN, 0.6666666666666666]),
        (DEV, [1, 2, 3], (0,), [NAN, NAN, NAN]),
        (DEV, [1, 2, 3], (-2,), [NAN, NAN, NAN]),
        # NaN until the window holds n valid inputs
        (STDEV, [1, 2, 3, 4], (3,), [NAN, NAN, 0.816496580927726, 0.816496580927726]),
        (STDEV, [1, 2, 3, 4], (3, True), [NAN, NAN, 0.816496580927726, 0.816496580927726]),
        (STDEV, [1, 2, 3, 4], (3, False), [NAN, NAN, 1.0, 1.0]),
        # a deviation below 1e-4 counts as itself
        (STDEV, [1.0, 1.0, 1.00005], (3,), [NAN, NAN, 2.3570226039601326e-05]),
        (STDEV, [0.0010, 0.0011, 0.0012, 0.0011, 0.0010], (5,), [NAN] * 4 + [7.483314773547879e-05]),
        # a window of equal values is exactly 0 despite the mean's rounding
        (STDEV, [2.5, 2.5, 2.5, 2.5], (3,), [NAN, NAN, 0.0, 0.0]),
        (STDEV, [0.1, 0.1, 0.1, 0.1, 0.1], (5,), [NAN] * 4 + [0.0]),
        # a NaN inside the window makes the result NaN until it has left
        (STDEV, [3, 3, NAN, 4, 5], (2,), [NAN, 0.0, NAN, NAN, 0.5]),
        # n = 1: 0 biased, 0 / 0 unbiased
        (STDEV, [1, 2], (1,), [0.0, 0.0]),
        (STDEV, [1, 2], (1, False), [NAN, NAN]),
        # n <= 0 reaches offset -1, which is NaN
        (STDEV, [1, 2], (0,), [NAN, NAN]),
        (STDEV, [1, 2], (0, False), [NAN, NAN]),
        (STDEV, [1, 2], (-3,), [NAN, NAN]),
        (STDEV, [1, 2], (-(2**63),), [NAN, NAN]),
        # windows beyond the history are still warming up
        (STDEV, [1, 2, 3], (10**12,), [NAN, NAN, NAN]),
        (STDEV, [1, 2], (10**12, False), [NAN, NAN]),
        (RSI, [1, 2, 3, 2], (2,), [NAN, NAN, 100.0, 50.0]),
        (RSI, [4, 4, 4, 4], (2,), [NAN, NAN, NAN, NAN]),
        (CCI, [1, 2, 3], (3,), [NAN, NAN, 100.00000000000001]),
        (CCI, [2, 2, 2], (3,), [NAN, NAN, NAN]),
        (CCI, [1, 2, 3, 4], (0,), [NAN, NAN, NAN, NAN]),
    ],
)
def test_worked_cases(cls, src, options, expected):
    assert_values(collect(cls, src, *options), expected)


def test_stdev_of_tiny_moves_is_a_two_pass_standard_deviation():
    # a low-priced series moving by 1e-5 with flat stretches, against each
    # window's deviation from its mean computed exactly (statistics.pstdev)
    src = columns(
        random_walk(5, count=400, gap_rate=0.0, flat_rate=0.0, start=0.0123, scale=1e-5, grid=1e-5, still_rate=0.2)
    )[3]
    for n in (2, 5, 20):
        expected = [NAN] * (n - 1) + [statistics.pstdev(src[i - n + 1 : i + 1]) for i in range(n - 1, len(src))]
        # relative only: the values are about 1e-5
        assert_values(collect(STDEV, src, n), expected, rel=1e-9, abs_=1e-20)
        assert sum(v > 0.0 for v in expected) > len(src) // 2


@pytest.mark.parametrize(
    "rows, options, expected",
    [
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
    ],
)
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


def walk(seed):
    """(high, low, close) rows of a random walk with gaps and flat stretches,
    and its closes with gaps of their own as a source."""
    _, high, low, close, _ = columns(random_walk(seed, count=250, gap_rate=0.04, flat_rate=0.0, still_rate=0.1))
    # the same prices without gaps: gaps are drawn whatever their rate
    clean = columns(random_walk(seed, count=250, gap_rate=0.0, flat_rate=0.0, still_rate=0.1))[3]
    return list(zip(high, low, close)), gappy_source(seed, clean, gap_rate=0.04)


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
