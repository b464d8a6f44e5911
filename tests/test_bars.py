import datetime as dt
import math

import pytest

from vuzad_core import OhlcvBar
from conftest import utc

FIELDS = ["open_time", "close_time", "open", "high", "low", "close", "volume"]


def test_default_bar():
    b = OhlcvBar()
    text = "OhlcvBar { open_time: None, close_time: None, open: NaN, high: NaN, low: NaN, close: NaN, volume: NaN }"
    assert repr(b) == text and str(b) == text
    assert b.open_time is None and math.isnan(b.volume)


def test_debug_text_example():
    b = OhlcvBar(
        utc(2024, 1, 1), dt.datetime(2024, 1, 1, 0, 0, 59, 999000, tzinfo=dt.timezone.utc), 1, 2.5, None, 1e-5, 1e16
    )
    assert repr(b) == (
        "OhlcvBar { open_time: Some(2024-01-01T00:00:00Z), close_time: Some(2024-01-01T00:00:59.999Z),"
        " open: 1.0, high: 2.5, low: NaN, close: 1e-5, volume: 1e16 }"
    )


@pytest.mark.parametrize(
    "value, text",
    [
        (1.0, "1.0"),
        (0.1, "0.1"),
        (-0.0, "-0.0"),
        (0.0, "0.0"),
        (2.5, "2.5"),
        (0.0001, "0.0001"),
        (1234567890123456.0, "1234567890123456.0"),
        (1e16, "1e16"),
        (1.5e-5, "1.5e-5"),
        (-2.5e20, "-2.5e20"),
        (float("inf"), "inf"),
        (float("-inf"), "-inf"),
        (100.00000000000001, "100.00000000000001"),
        (5e-324, "5e-324"),
        (1.7976931348623157e308, "1.7976931348623157e308"),
    ],
)
def test_float_text(value, text):
    assert repr(OhlcvBar(open=value)).split("open: ")[1].split(",")[0] == text


@pytest.mark.parametrize(
    "instant, text",
    [
        (dt.datetime(2024, 1, 1, 0, 0, 0, 500000, tzinfo=dt.timezone.utc), "2024-01-01T00:00:00.500Z"),
        (dt.datetime(2024, 1, 1, 0, 0, 0, 123, tzinfo=dt.timezone.utc), "2024-01-01T00:00:00.000123Z"),
        (utc(1, 1, 1), "0001-01-01T00:00:00Z"),
        (dt.datetime(9999, 12, 31, 23, 59, 59, 999999, tzinfo=dt.timezone.utc), "9999-12-31T23:59:59.999999Z"),
        (utc(1969, 12, 31, 23, 59, 59), "1969-12-31T23:59:59Z"),
    ],
)
def test_instant_text_and_round_trip(instant, text):
    b = OhlcvBar(open_time=instant)
    assert f"open_time: Some({text})" in repr(b)
    assert b.open_time == instant and b.open_time.tzinfo is dt.timezone.utc


def test_properties_and_setters():
    b = OhlcvBar(open=1)
    assert b.open == 1.0 and type(b.open) is float
    assert math.isnan(OhlcvBar(open=None).open)
    b.high = 7
    b.open_time = utc(2024, 5, 6)
    assert b.high == 7.0 and b.open_time == utc(2024, 5, 6)
    b.open_time = None
    assert b.open_time is None
    with pytest.raises(TypeError, match=r"^argument 'open': "):
        b.open = None
    with pytest.raises(TypeError, match=r"^argument 'close_time': "):
        b.close_time = "2024-01-01"
    for name in FIELDS:
        with pytest.raises(AttributeError, match="^can't delete attribute$"):
            delattr(b, name)
    assert b.high == 7.0


@pytest.mark.parametrize("name", ["open_time", "close_time"])
def test_time_errors(name):
    with pytest.raises(TypeError, match=rf"^argument '{name}': expected a datetime with non-None tzinfo$"):
        OhlcvBar(**{name: dt.datetime(2024, 1, 1)})
    other_zone = dt.timezone(dt.timedelta(hours=2))
    with pytest.raises(ValueError, match=r"^expected datetime\.timezone\.utc$"):
        OhlcvBar(**{name: dt.datetime(2024, 1, 1, tzinfo=other_zone)})
    b = OhlcvBar(**{name: utc(2024, 1, 1)})
    with pytest.raises(ValueError, match=r"^expected datetime\.timezone\.utc$"):
        setattr(b, name, dt.datetime(2024, 1, 1, tzinfo=other_zone))
    assert getattr(b, name) == utc(2024, 1, 1)


def test_other_utc_zones_are_accepted():
    zoneinfo = pytest.importorskip("zoneinfo")
    t = dt.datetime(2024, 1, 1, 12, tzinfo=zoneinfo.ZoneInfo("UTC"))
    assert OhlcvBar(open_time=t).open_time == utc(2024, 1, 1, 12)
    zero_offset = dt.timezone(dt.timedelta(0), "Z")
    assert OhlcvBar(open_time=dt.datetime(2024, 1, 1, tzinfo=zero_offset)).open_time == utc(2024, 1, 1)
    pd = pytest.importorskip("pandas")
    stamp = pd.Timestamp("2024-01-01 12:00:00.000250", tz="UTC")
    assert OhlcvBar(open_time=stamp).open_time == dt.datetime(2024, 1, 1, 12, 0, 0, 250, tzinfo=dt.timezone.utc)


A = dict(open_time=utc(2024, 1, 1, 10), close_time=utc(2024, 1, 1, 11), open=1, high=5, low=0.5, close=2, volume=10)
B = dict(
    open_time=utc(2024, 1, 1, 9), close_time=utc(2024, 1, 1, 10), open=3, high=math.nan, low=0.2, close=4, volume=5
)


def values(bar):
    return [repr(v) for v in bar.to_dict().values()]


def test_merge_worked_case():
    a, b = OhlcvBar(**A), OhlcvBar(**B)
    expected = OhlcvBar(utc(2024, 1, 1, 9), utc(2024, 1, 1, 11), 3, 5, 0.2, 2, 15)
    assert values(a.merge(b)) == values(expected)
    assert values(b.merge(a)) == values(expected)
    assert values(a) == values(OhlcvBar(**A))  # neither bar changes


@pytest.mark.parametrize(
    "mine, theirs, field, expected",
    [
        # Equal times: the receiver supplies both sides.
        (dict(A, open=1, close=2), dict(A, open=8, close=9), ("open", "close"), (1, 2)),
        # An absent open time wins the open side; an absent close time loses the close side.
        (dict(A, open_time=None), A | {"open": 7}, ("open_time", "open"), (None, 1)),
        (
            dict(A, close_time=None),
            dict(B, close_time=utc(2024, 1, 1, 12), close=6),
            ("close_time", "close"),
            (utc(2024, 1, 1, 12), 6),
        ),
        (dict(high=math.nan), dict(high=3), ("high",), (3,)),
        (dict(high=3), dict(high=math.nan), ("high",), (3,)),
        (dict(low=math.nan), dict(low=3), ("low",), (3,)),
        (dict(volume=math.nan), dict(volume=5), ("volume",), (math.nan,)),
    ],
)
def test_merge_rules(mine, theirs, field, expected):
    merged = OhlcvBar(**mine).merge(OhlcvBar(**theirs))
    assert [repr(getattr(merged, f)) for f in field] == [
        repr(float(e)) if isinstance(e, (int, float)) else repr(e) for e in expected
    ]


def test_merge_errors():
    b = OhlcvBar(**A)
    with pytest.raises(RuntimeError, match="^Already mutably borrowed$"):
        b.merge(b)
    with pytest.raises(TypeError, match=r"^argument 'other': 'dict' object cannot be converted to 'OhlcvBar'$"):
        b.merge({})
    twin = b.merge(OhlcvBar(**A))
    assert values(twin)[:6] == values(b)[:6] and twin.volume == 2 * b.volume


def test_dict_forms():
    b = OhlcvBar(**A)
    d = b.to_dict()
    assert list(d) == FIELDS
    assert d["open_time"] == A["open_time"] and d["volume"] == 10.0
    assert values(OhlcvBar.from_dict(b)) == values(b)
    with pytest.raises(AttributeError):
        OhlcvBar.from_dict(d)

    class Row:
        open_time = close_time = None
        open = high = low = close = 1.0
        volume = None

    with pytest.raises(TypeError) as info:
        OhlcvBar.from_dict(Row())
    assert not str(info.value).startswith("argument")
