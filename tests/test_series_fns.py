"""Series built-ins: change, cum, roc, the cross tests, barssince, accdist."""

import math

import pytest

import _lib
from conftest import assert_values, ctx_of, hlc_ctx

NAN = math.nan
INF = math.inf

ACCDIST = _lib.Incr_fn_accdist_00d72e
CUM = _lib.Incr_fn_cum_2800fd
CHANGE = _lib.Incr_fn_change_8829cf
BARSSINCE = _lib.Incr_fn_barssince_738b6b
ROC = _lib.Incr_fn_roc_35ada7
CROSSOVER = _lib.Incr_fn_crossover_82ca90
CROSSUNDER = _lib.Incr_fn_crossunder_5c6bf2
CROSS = _lib.Incr_fn_cross_2e18b2


@pytest.mark.parametrize(
    "cls, inputs, expected",
    [
        (CHANGE, ([3, 5, NAN, 6],), [NAN, 2.0, NAN, NAN]),
        # a NaN makes the total NaN, and the sum restarts after it
        (CUM, ([1, 2, NAN, 4, 5],), [1.0, 3.0, NAN, 4.0, 9.0]),
        (ROC, ([10, 11], 1), [NAN, 10.0]),
        (ROC, ([0, 5], 1), [NAN, INF]),
        (ROC, ([0, 0], 1), [NAN, NAN]),
        (ROC, ([4, -2], 0), [0.0, 0.0]),
        (ROC, ([8, 6, 2], 2), [NAN, NAN, -75.0]),
        (ROC, ([1, 2, 3], -1), [NAN, NAN, NAN]),
        (ROC, ([1, 2, 3], -(2**63)), [NAN, NAN, NAN]),
        (CROSSOVER, ([1, 2], [1, 1.5]), [False, True]),
        (CROSS, ([1, 2], [1, 1.5]), [False, False]),
        (CROSSOVER, ([1, 2], [1.5, 1.5]), [False, True]),
        (CROSS, ([1, 2], [1.5, 1.5]), [False, True]),
        (CROSSUNDER, ([1, 1], [1, 1.5]), [False, True]),
        (CROSSUNDER, ([2, 1], [1.5, 1.5]), [False, True]),
        (CROSS, ([2, 1], [1.5, 1.5]), [False, True]),
        (CROSSOVER, ([2, 1], [1.5, 1.5]), [False, False]),
        # a NaN current value leaves the question open; a NaN previous one gives false
        (CROSSOVER, ([1, NAN, 2], [1.5, 1.5, 1.5]), [False, None, False]),
        (CROSSUNDER, ([2, 1], [1.5, NAN]), [False, None]),
        (CROSS, ([NAN, 1], [1.5, 1.5]), [None, False]),
    ],
)
def test_worked_cases(cls, inputs, expected):
    assert_values(cls(ctx_of(len(inputs[0]))).collect(*inputs), expected)


def test_roc_default_length_is_14():
    src = [float(v) for v in range(1, 17)]
    for length in ((), (None,)):
        out = ROC(ctx_of(16)).collect(src, *length)
        assert_values(out[:14], [NAN] * 14)
        assert out[14:] == [(100.0 * (15.0 - 1.0)) / 1.0, (100.0 * (16.0 - 2.0)) / 2.0]


def test_barssince_next_takes_one_optional_bool():
    ctx = ctx_of(5)
    ind = BARSSINCE(ctx)
    out = []
    for condition in (False, True, False, None, True):
        ctx.next()
        out.append(ind.next(condition))
    assert out == [None, 0, 1, 2, 0]
    ctx.reset()
    ctx.next()
    assert ind.next() == 1  # omitted is na


@pytest.mark.parametrize(
    "conditions, bars, expected",
    [
        ([False, True, False, None, True], 5, [None, 0, 1, 2, 0]),
        # past the end of the list the condition is na: the count goes on rising
        ([True, False], 4, [0, 1, 2, 3]),
        ([False], 3, [None, None, None]),
        ([], 2, [None, None]),
    ],
)
def test_barssince_collect(conditions, bars, expected):
    assert_values(BARSSINCE(ctx_of(bars)).collect(conditions), expected)
    if not conditions:
        assert_values(BARSSINCE(ctx_of(bars)).collect(), expected)


def test_barssince_refuses_a_str():
    with pytest.raises(TypeError, match="argument '_6651_condition'"):
        BARSSINCE(ctx_of(1)).collect("ab")


@pytest.mark.parametrize(
    "rows, expected",
    [
        # (high, low, close, volume)
        ([(10, 10, 10, 100), (12, 10, 11, 100), (12, 10, 12, 100)], [0.0, 0.0, 100.0]),
        ([(12, 10, 10, 50), (12, 10, 12, NAN), (NAN, 10, 11, 100), (12, 8, 11, 100)], [-50.0, -50.0, -50.0, 0.0]),
        # high = low but close elsewhere: an infinity that stays in the total
        ([(10, 10, 11, 1), (12, 10, 11, 100)], [INF, INF]),
    ],
)
def test_accdist(rows, expected):
    assert_values(ACCDIST(hlc_ctx(rows)).collect(), expected)


def test_totals_continue_after_a_reset():
    ctx = ctx_of(2)
    cum = CUM(ctx)
    assert cum.collect([1, 2]) == [1.0, 3.0]
    ctx.reset()
    assert cum.collect([10, 20]) == [13.0, 33.0]
