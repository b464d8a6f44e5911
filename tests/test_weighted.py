"""Weighted averages: swma, wma, lwma, hma, vwma, fwma."""

import math

import pytest

import _lib
from conftest import assert_matches_reference, assert_values, collect, columns, ctx_of
from references import back, nz, random_walk, sma, wma

NAN = math.nan

SWMA = _lib.Incr_fn_swma_21760e
WMA = _lib.Incr_fn_wma_49031a
LWMA = _lib.Incr_fn_lwma_84b5a6
HMA = _lib.Incr_fn_hma_1e7088
VWMA = _lib.Incr_fn_vwma_5a1292
FWMA = _lib.Incr_fn_fwma_4b0527


ONE_TO = [float(v) for v in range(1, 21)]


@pytest.mark.parametrize("cls", [WMA, LWMA])
@pytest.mark.parametrize(
    "src, length, expected",
    [
        ([1, 2, 3], 1, [1.0, 2.0, 3.0]),
        ([1, 2, 3], 2, [NAN, 10 / 6, 16 / 6]),
        ([1, 2, 3, 4], 3, [NAN, NAN, 42 / 18, 60 / 18]),
        # a NaN stays in the window for n evaluations
        ([1, NAN, 3, 4, 5], 2, [NAN, NAN, NAN, 22 / 6, 28 / 6]),
        ([1, 2, 3], 0, [NAN, NAN, NAN]),
        ([1, 2, 3], -3, [NAN, NAN, NAN]),
        ([1, 2], 2**63 - 1, [NAN, NAN]),
    ],
)
def test_linear_weights(cls, src, length, expected):
    assert_values(collect(cls, src, length), expected, rel=1e-15, abs_=1e-15)


@pytest.mark.parametrize(
    "cls, src, options, expected",
    [
        (SWMA, [1, 2, 3, 4, NAN, 6, 7, 8, 9], (), [NAN, NAN, NAN, 2.5, NAN, NAN, NAN, NAN, 7.5]),
        # each input plus 1/3 once warm
        (HMA, ONE_TO[:8], (2,), [NAN] + [x + 1 / 3 for x in ONE_TO[1:8]]),
        (HMA, ONE_TO[:6], (3,), [NAN, NAN] + [x + 2 / 3 for x in ONE_TO[2:6]]),
        (HMA, ONE_TO, (9,), [NAN] * 10 + ONE_TO[10:]),
        (HMA, ONE_TO[:5], (0,), [NAN] * 5),
        (HMA, ONE_TO[:5], (1,), [NAN] * 5),
        (HMA, ONE_TO[:5], (-4,), [NAN] * 5),
        (HMA, ONE_TO[:5], (-(2**63),), [NAN] * 5),
        (FWMA, [1, 2, 3, 4], (2,), [0.5, 1.5, 2.5, 3.5]),
        (FWMA, [1, 2, 3, 4], (1,), [1.0, 2.0, 3.0, 4.0]),
        (FWMA, [1, 2, 3, 4], (3,), [0.5, 1.25, 2.25, 3.25]),
        (FWMA, [1, NAN, 3], (2,), [0.5, 0.5, 1.5]),
        (FWMA, [1, 2, 3], (0,), [0.0, 0.0, 0.0]),
        (FWMA, [1, 2, 3], (-1,), [0.5, 1.0, 1.5]),
        # the weight of the current value overflows from 1475 on
        (FWMA, [1, 2], (1475,), [NAN, NAN]),
        (FWMA, [1, 2], (2**63 - 1,), [NAN, NAN]),
        (FWMA, [1, 2], (-(2**63),), [NAN, NAN]),
    ],
)
def test_worked_cases(cls, src, options, expected):
    assert_values(collect(cls, src, *options), expected, rel=1e-12, abs_=1e-12)


def test_fwma_without_src_is_zero_and_just_below_overflow_is_a_number():
    assert FWMA(ctx_of(3)).collect() == [0.0, 0.0, 0.0]
    out = collect(FWMA, [1, 2], 1474)
    assert all(math.isfinite(v) for v in out)


@pytest.mark.parametrize(
    "src, volumes, length, expected",
    [
        ([1, 2, 3, 4], [1, 1, 2, 2], 2, [NAN, 1.5, 8 / 3, 3.5]),
        ([1, 2, 3, 4], [0, 0, 0, 0], 2, [NAN] * 4),
        # a negative length divides the running totals since creation
        ([1, 2, 3, 4], [1, 1, 2, 2], -1, [1.0, 1.5, 2.25, 17 / 6]),
        # the two averages warm up separately: a NaN src counts toward the volume's
        ([NAN, 2, 3], [1, 1, 1], 2, [NAN, NAN, 2.5]),
        ([1, 2, 3], [1, NAN, 1], 2, [NAN, NAN, 3.0]),
    ],
)
def test_vwma(src, volumes, length, expected):
    assert_values(collect(VWMA, src, length, volumes=volumes), expected, rel=1e-15, abs_=1e-15)


# ---- against whole-window references ----


def ref_hma(xs, n):
    raw = [2 * wma(xs, i, n // 2) - wma(xs, i, n) for i in range(len(xs))]
    return [wma(raw, i, math.isqrt(n)) for i in range(len(xs))]


def fibonacci(k):
    a, b = 0, 1
    for _ in range(k):
        a, b = b, a + b
    return a


def ref_fwma(xs, i, n):
    weights = [fibonacci(n - j) for j in range(n)]
    return math.fsum(w * nz(back(xs, i, j)) for j, w in enumerate(weights)) / sum(weights)


def ref_vwma(xs, volumes, i, n):
    products = [x * v for x, v in zip(xs, volumes)]
    p, q = sma(products, i, n), sma(volumes, i, n)
    # None where the window holds no volume: the running sums then keep a few
    # ulps of residue instead of 0, so 0 / 0 need not come out NaN
    return None if q == 0 else p / q


def walk(seed):
    """Closes and volumes of a random walk, each with gaps."""
    _, _, _, src, volumes = columns(random_walk(seed, count=120, gap_rate=0.05, flat_rate=0.0))
    return src, volumes


@pytest.mark.parametrize("n", [1, 2, 3, 9, 14, 25])
def test_match_whole_window_references(n):
    src, volumes = walk(seed=n)
    rng = range(len(src))
    linear = [wma(src, i, n) for i in rng]
    assert_matches_reference(collect(WMA, src, n), linear)
    assert_matches_reference(collect(LWMA, src, n), linear)
    assert_matches_reference(collect(HMA, src, n), ref_hma(src, n))
    assert_matches_reference(collect(FWMA, src, n), [ref_fwma(src, i, n) for i in rng])
    vwma = collect(VWMA, src, n, volumes=volumes)
    expected = [ref_vwma(src, volumes, i, n) for i in rng]
    kept = [i for i in rng if expected[i] is not None]
    assert_matches_reference([vwma[i] for i in kept], [expected[i] for i in kept])
