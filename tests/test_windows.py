"""Window extremes: highestbars, lowestbars, highest, lowest."""

import math

import pytest

import _lib
from conftest import assert_values, collect, columns, ctx_of
from references import random_walk

NAN = math.nan

HIGHESTBARS = _lib.Incr_fn_highestbars_054f68
LOWESTBARS = _lib.Incr_fn_lowestbars_52a2e9
HIGHEST = _lib.Incr_fn_highest_7a8c77
LOWEST = _lib.Incr_fn_lowest_fb69c1


@pytest.mark.parametrize(
    "cls, src, length, expected",
    [
        # ties go to the oldest bar
        (HIGHESTBARS, [5, 7, 7], 3, [None, None, -1]),
        (HIGHEST, [5, 7, 7], 3, [NAN, NAN, 7.0]),
        (LOWESTBARS, [5, 7, 7], 3, [None, None, -2]),
        (LOWEST, [5, 7, 7], 3, [NAN, NAN, 5.0]),
        (LOWESTBARS, [2, 2, 3], 3, [None, None, -2]),
        # a NaN current value: offset 0 and value NaN; a NaN inside the window is skipped
        (HIGHESTBARS, [1, 2, NAN], 2, [None, 0, 0]),
        (HIGHEST, [1, 2, NAN], 2, [NAN, 2.0, NAN]),
        (HIGHESTBARS, [3, NAN, 1], 3, [None, None, -2]),
        (LOWEST, [3, NAN, 4], 3, [NAN, NAN, 3.0]),
        # leading NaN inputs still count toward the warm-up
        (HIGHESTBARS, [NAN, NAN, 4], 3, [None, None, 0]),
        # length 1: the current value from the first evaluation
        (HIGHESTBARS, [3, 1, 2], 1, [0, 0, 0]),
        (LOWEST, [3, 1, 2], 1, [3.0, 1.0, 2.0]),
        # length 0 or negative: no warm-up; only the previous bar is compared,
        # and only when it is strictly beyond the current one
        (HIGHESTBARS, [1, 3, 2, 2, NAN, 1], 0, [0, 0, -1, 0, 0, 0]),
        (LOWESTBARS, [1, 3, 2, 2, NAN, 1], -5, [0, -1, 0, 0, 0, 0]),
        (HIGHEST, [1, 3, 2, 2], -1, [1.0, 3.0, 3.0, 2.0]),
        (LOWESTBARS, [1, 3], -(2**63), [0, -1]),
        # a window longer than everything evaluated
        (HIGHESTBARS, [1, 2, 3], 4, [None, None, None]),
        (LOWEST, [1, 2, 3], 2**63 - 1, [NAN, NAN, NAN]),
    ],
)
def test_worked_cases(cls, src, length, expected):
    assert_values(collect(cls, src, length), expected)


@pytest.mark.parametrize("cls, empty", [(HIGHESTBARS, None), (HIGHEST, NAN)])
def test_default_length_is_14(cls, empty):
    for length in ((), (None,)):
        out = collect(cls, list(range(20, 0, -1)), *length)
        assert_values(out[:13], [empty] * 13)
        assert out[13] == (-13 if cls is HIGHESTBARS else 20.0)


def test_list_shorter_than_the_data_reads_nan():
    assert_values(collect(HIGHESTBARS, [1, 2], 2, bars=4), [None, 0, 0, 0])
    assert_values(collect(LOWEST, [1, 2], 2, bars=4), [NAN, 1.0, NAN, NAN])


def test_history_continues_after_a_reset():
    ctx = ctx_of(3)
    ind = HIGHESTBARS(ctx)
    assert ind.collect([5, 9, 1], 4) == [None, None, None]
    ctx.reset()
    # the fourth and fifth evaluations still see the 9 of the first collect
    assert ind.collect([2, 3, 4], 4) == [-2, -3, 0]


# ---- against a whole-window reference ----


def window(xs, i, n):
    """The last min(n, i + 1) inputs as seen on evaluation i, newest first."""
    return [xs[i - k] for k in range(min(n, i + 1))]


def reference_offsets(xs, n, highest):
    out = []
    for i, x in enumerate(xs):
        if n > i + 1:
            out.append(None)
        elif math.isnan(x):
            out.append(0)
        elif n <= 0:
            prev = xs[i - 1] if i else NAN
            beyond = prev > x if highest else prev < x
            out.append(-1 if beyond else 0)
        else:
            values = window(xs, i, n)
            extreme = (max if highest else min)(v for v in values if not math.isnan(v))
            out.append(-max(k for k, v in enumerate(values) if v == extreme))
    return out


def reference_values(xs, n, highest):
    return [NAN if k is None else xs[i + k] for i, k in enumerate(reference_offsets(xs, n, highest))]


def walk(seed):
    """Closes on a coarse grid (so that ties occur), with flat stretches and gaps."""
    return columns(random_walk(seed, count=200, gap_rate=0.08, flat_rate=0.0, grid=0.5, still_rate=0.2))[3]


@pytest.mark.parametrize("length", [1, 2, 3, 7, 14, 50, 0, -3])
@pytest.mark.parametrize("highest", [True, False])
def test_matches_whole_window_reference(length, highest):
    xs = walk(seed=length * 7 + highest)
    offsets_cls, values_cls = (HIGHESTBARS, HIGHEST) if highest else (LOWESTBARS, LOWEST)
    assert_values(collect(offsets_cls, xs, length), reference_offsets(xs, length, highest))
    assert_values(collect(values_cls, xs, length), reference_values(xs, length, highest))


@pytest.mark.parametrize("cls, values_cls", [(HIGHESTBARS, HIGHEST), (LOWESTBARS, LOWEST)])
def test_signed_zeros_are_equal_and_the_oldest_keeps_its_sign(cls, values_cls):
    src = [-0.0, 0.0, 0.0]
    assert collect(cls, src, 3)[2] == -2
    assert math.copysign(1.0, collect(values_cls, src, 3)[2]) == -1.0
