"""Simple, exponential and running averages, and the double and triple
exponential averages built on them."""

import math
import random

import pytest

import _lib
from conftest import collect, ctx_of, same

NAN = math.nan
INF = math.inf

SMA = _lib.Incr_fn_sma_37499f
EMA = _lib.Incr_fn_ema_c28ced
RMA = _lib.Incr_fn_rma_453938
DEMA = _lib.Incr_fn_dema_14e0a8
TEMA = _lib.Incr_fn_tema_ffd21b
ALL = [SMA, EMA, RMA, DEMA, TEMA]


ALPHA2 = 2.0 / (2.0 + 1.0)


@pytest.mark.parametrize(
    "cls, length, inputs, expected",
    [
        # The fourth evaluation averages 2, 0 and 4: a NaN inside the window counts as 0.
        (SMA, 3, [1, 2, NAN, 4, 5, 6], [NAN, NAN, NAN, 2.0, 3.0, 5.0]),
        # No warm-up and nothing dropped for a negative length: the running total over n.
        (SMA, -2, [1, 2, 3], [-0.5, -1.5, -3.0]),
        (EMA, 3, [1, 2, 3, 4, 5], [NAN, NAN, 2.0, 3.0, 4.0]),
        # 3.0 is the restarted seed: its sum 4.0 plus 5 minus the 3 two evaluations back, over 2.
        (EMA, 2, [1, 3, NAN, 5, 7], [NAN, 2.0, NAN, 3.0, (1.0 - ALPHA2) * 3.0 + ALPHA2 * 7.0]),
        (RMA, 2, [1, 3, NAN, 5, 7], [NAN, 2.0, NAN, 3.0, 5.0]),
        (DEMA, 3, [1, 2, 3, 4, 5, 6, 7], [NAN] * 4 + [5.0, 6.0, 7.0]),
        (TEMA, 2, [1, 2, 3, 4, 5, 6, 7], [NAN] * 3 + [4.0, 5.0, 6.0, 7.0]),
        # An infinity is infinite while in the window and makes the sum NaN for good once it leaves.
        (SMA, 2, [1, INF, 3, 4, 5], [NAN, INF, INF, NAN, NAN]),
    ],
)
def test_worked_cases(cls, length, inputs, expected):
    assert same(collect(cls, inputs, length), expected)


@pytest.mark.parametrize("cls", ALL)
def test_length_zero_and_missing_src_give_nan(cls):
    assert all(math.isnan(v) for v in collect(cls, [float(i) for i in range(1, 30)], 0))
    ind = cls(ctx_of(1))
    assert all(math.isnan(ind.next()) for _ in range(40))


def test_length_may_change_between_evaluations():
    # The running sum is not rebuilt: it adds the new input and drops what lies n back now.
    ind = SMA(ctx_of(1))
    assert [ind.next(v, 2) for v in (1.0, 2.0, 3.0)][1:] == [1.5, 2.5]
    assert ind.next(4.0, 3) == ((2.0 + 3.0) + 4.0 - 1.0) / 3.0


# ---- slow references, written plainly from the definitions ----


def ema_plain(xs, n):
    """Exponential average of a series that is NaN up to some point and valid
    after it: the mean of the first n valid values, then the recursion."""
    alpha = 2.0 / (n + 1.0)
    out = [NAN] * len(xs)
    valid = [i for i, x in enumerate(xs) if not math.isnan(x)]
    if len(valid) < n:
        return out
    start = valid[n - 1]
    total = 0.0
    for x in xs[valid[0] : start + 1]:
        total += x
    prev = total / n
    out[start] = prev
    for i in range(start + 1, len(xs)):
        prev = (1.0 - alpha) * prev + alpha * xs[i]
        out[i] = prev
    return out


def dema_plain(xs, n):
    e1 = ema_plain(xs, n)
    e2 = ema_plain(e1, n)
    return [(a + a) - b for a, b in zip(e1, e2)]


def tema_plain(xs, n):
    e1 = ema_plain(xs, n)
    e2 = ema_plain(e1, n)
    e3 = ema_plain(e2, n)
    return [(3.0 * a - 3.0 * b) + c for a, b, c in zip(e1, e2, e3)]


@pytest.mark.parametrize("length", [1, 2, 3, 5, 9, None])
@pytest.mark.parametrize(
    "cls, reference, default", [(EMA, ema_plain, 14), (DEMA, dema_plain, 9), (TEMA, tema_plain, 9)]
)
def test_against_plain_reference(cls, reference, default, length):
    rng = random.Random(length or 0)
    xs = [rng.uniform(-50.0, 150.0) for _ in range(80)]
    assert same(collect(cls, xs, length), reference(xs, default if length is None else length))
