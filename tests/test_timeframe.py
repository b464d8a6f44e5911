import datetime as dt

import pytest

from vuzad_core import Timeframe
from conftest import internal_fault

U64_MAX = 2**64 - 1


@pytest.mark.parametrize(
    "text, expected",
    [
        ("15h", "Hours(15)"),
        ("h15", "Hours(15)"),
        ("1h5", "Hours(15)"),
        ("0m", "Minutes(0)"),
        ("007s", "Seconds(7)"),
        ("3Y", "Years(3)"),
        ("2M", "Months(2)"),
        ("1W", "Weeks(1)"),
        ("1D", "Days(1)"),
        ("100T", "Ticks(100)"),
        ("5R", "Ranges(5)"),
        ("18446744073709551615s", "Seconds(18446744073709551615)"),
        ("18446744073709551616s", "Unknown"),
        ("15", "Unknown"),
        ("h", "Unknown"),
        ("", "Unknown"),
        ("?", "Unknown"),
        ("1 h", "Unknown"),
        ("1H", "Unknown"),
        ("-1h", "Unknown"),
        ("+1h", "Unknown"),
        ("1hh", "Unknown"),
        ("\u0663h", "Unknown"),
        ("1\u00b5", "Unknown"),
        ("\u00b2h", "Unknown"),
        # a str without a UTF-8 form (a lone surrogate) still parses
        ("1\ud800h", "Unknown"),
        ("\udfff", "Unknown"),
    ],
)
def test_from_str(text, expected):
    assert repr(Timeframe.from_str(text)) == expected


@pytest.mark.parametrize(
    "ctor, text",
    [
        ("Years", "Y"),
        ("Months", "M"),
        ("Weeks", "W"),
        ("Days", "D"),
        ("Hours", "h"),
        ("Minutes", "m"),
        ("Seconds", "s"),
        ("Ticks", "T"),
        ("Ranges", "R"),
    ],
)
def test_text_forms_read_back(ctor, text):
    for count in (0, 15, U64_MAX):
        tf = getattr(Timeframe, ctor)(count)
        assert str(tf) == f"{count}{text}"
        assert repr(tf) == f"{ctor}({count})"
        assert repr(Timeframe.from_str(str(tf))) == repr(tf)
        # Only the getter named after the unit answers.
        for other in ("years", "months", "weeks", "days", "hours", "minutes", "seconds", "ticks", "ranges"):
            assert getattr(tf, other) == (count if other == ctor.lower() else None)
        assert tf.unknown is False


def test_unknown():
    tf = Timeframe.Unknown()
    assert str(tf) == "?" and repr(tf) == "Unknown"
    assert tf.unknown is True and tf.days is None and tf.ticks is None


def test_count_conversion():
    assert Timeframe.Days(True).days == 1
    with pytest.raises(OverflowError):
        Timeframe.Days(-1)
    with pytest.raises(OverflowError):
        Timeframe.Days(2**64)
    with pytest.raises(TypeError, match=r"^argument 'value': ") as info:
        Timeframe.Days(1.5)
    assert isinstance(info.value.__cause__, TypeError)
    with pytest.raises(TypeError, match=r"^argument 'timeframe': "):
        Timeframe.from_str(5)


@pytest.mark.parametrize(
    "delta, expected",
    [
        (dt.timedelta(seconds=59.9), "Seconds(59)"),
        (dt.timedelta(seconds=1), "Seconds(1)"),
        (dt.timedelta(seconds=90), "Minutes(1)"),
        (dt.timedelta(seconds=86399), "Hours(23)"),
        (dt.timedelta(days=1), "Days(1)"),
        (dt.timedelta(days=7), "Weeks(1)"),
        (dt.timedelta(days=29), "Weeks(4)"),
        (dt.timedelta(days=30), "Months(1)"),
        (dt.timedelta(days=364), "Months(12)"),
        (dt.timedelta(days=365), "Years(1)"),
        (dt.timedelta(days=400), "Years(1)"),
    ],
)
def test_from_duration(delta, expected):
    assert repr(Timeframe.from_duration(delta)) == expected


@pytest.mark.parametrize(
    "delta", [dt.timedelta(0), dt.timedelta(seconds=0.5), dt.timedelta(seconds=-1), dt.timedelta(days=-400)]
)
def test_from_duration_below_one_second(delta):
    with pytest.raises(ValueError, match="^Invalid duration$"):
        Timeframe.from_duration(delta)
    with pytest.raises(TypeError, match=r"^argument 'duration': "):
        Timeframe.from_duration(5)


# The length of each unit that has one: a year is 365 days, a month 30.
UNIT_LENGTHS = {
    "Years": dt.timedelta(days=365),
    "Months": dt.timedelta(days=30),
    "Weeks": dt.timedelta(weeks=1),
    "Days": dt.timedelta(days=1),
    "Hours": dt.timedelta(hours=1),
    "Minutes": dt.timedelta(minutes=1),
    "Seconds": dt.timedelta(seconds=1),
}


@pytest.mark.parametrize(
    "unit, count",
    [
        ("Years", 1),
        ("Months", 1),
        ("Weeks", 2),
        ("Days", 3),
        ("Days", 0),
        ("Hours", 5),
        ("Minutes", 7),
        ("Seconds", U64_MAX // 10**7),
    ],
)
def test_duration_is_the_count_of_unit_lengths(unit, count):
    assert getattr(Timeframe, unit)(count).duration == count * UNIT_LENGTHS[unit]


@pytest.mark.parametrize("tf", [Timeframe.Ticks(5), Timeframe.Ranges(1), Timeframe.Unknown()])
def test_duration_without_unit_length(tf):
    with pytest.raises(ValueError, match="^Invalid timeframe$"):
        tf.duration


# The unit each unit's out-of-range fault names.
RANGE_UNITS = {
    "Years": "days",
    "Months": "days",
    "Weeks": "weeks",
    "Days": "days",
    "Hours": "hours",
    "Minutes": "minutes",
    "Seconds": "seconds",
}


@pytest.mark.parametrize("unit", UNIT_LENGTHS)
def test_duration_converts_up_to_the_largest_timedelta(unit):
    # The largest count whose duration a timedelta holds converts; one more is
    # the interpreter's OverflowError.
    largest = dt.timedelta.max // UNIT_LENGTHS[unit]
    make = getattr(Timeframe, unit)
    assert make(largest).duration == largest * UNIT_LENGTHS[unit]
    with pytest.raises(OverflowError):
        make(largest + 1).duration


@pytest.mark.parametrize("unit", UNIT_LENGTHS)
def test_duration_beyond_2_63_ms_is_an_internal_fault(unit):
    # The date-time facility ends at 2^63 - 1 milliseconds: the largest count
    # within it still reaches the conversion to a timedelta (and overflows
    # there); one more is the fault "duration out of range: too many <unit>".
    largest = (2**63 - 1) // 1000 // (UNIT_LENGTHS[unit] // dt.timedelta(seconds=1))
    make = getattr(Timeframe, unit)
    with pytest.raises(OverflowError):
        make(largest).duration
    with internal_fault(f"duration out of range: too many {RANGE_UNITS[unit]}"):
        make(largest + 1).duration


def test_duration_far_beyond_the_range_is_an_internal_fault():
    for tf in (Timeframe.Seconds(10**16), Timeframe.Weeks(U64_MAX), Timeframe.Years(U64_MAX)):
        with internal_fault():
            tf.duration


def test_round_trip_normalises():
    assert repr(Timeframe.from_duration(Timeframe.Days(7).duration)) == "Weeks(1)"
    assert repr(Timeframe.from_duration(Timeframe.Hours(24).duration)) == "Days(1)"
    assert repr(Timeframe.from_duration(Timeframe.Days(30).duration)) == "Months(1)"


def test_identity_semantics():
    a = Timeframe.Minutes(15)
    assert a != Timeframe.Minutes(15)
    assert a == a
    assert hash(a) == hash(a)
