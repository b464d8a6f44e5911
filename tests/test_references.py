"""Every composite family against its slow whole-window references, which
each family's file lists as `REFERENCES`: (class, keywords, reference) rows
checked on the random walk with gaps. A reference recomputes each bar from the
raw inputs, so a fault in a class's warm-up or na state shows as a mismatch."""

import pytest

import test_bands
import test_momentum
import test_oscillators
import test_range_rsi
import test_volume
from conftest import assert_matches_reference, collect_rows
from references import UNSETTLED, WALK, first_valid

FAMILIES = [test_oscillators, test_momentum, test_range_rsi, test_bands, test_volume]
ROWS = [
    pytest.param(*row.values, id=f"{family.__name__.removeprefix('test_')}-{row.id}")
    for family in FAMILIES
    for row in family.REFERENCES
]


@pytest.mark.parametrize("cls, kwargs, reference", ROWS)
def test_matches_the_whole_window_reference(cls, kwargs, reference):
    actual, expected = collect_rows(cls, WALK, **kwargs), reference()
    assert len(actual) == len(expected)
    settled = [i for i, v in enumerate(expected) if v is not UNSETTLED]
    expected = [expected[i] for i in settled]
    # A reference that is never valid would pass any class that never is.
    assert first_valid(expected) is not None
    assert_matches_reference([actual[i] for i in settled], expected)
