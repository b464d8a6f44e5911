import datetime as dt
import gc
import math
import struct
import subprocess
import sys
import textwrap

import pytest

from vuzad_core import Ctx, Ohlcv, OhlcvBar, Timeframe
from conftest import ASAN, HOUR, HOURLY_T0 as T0, fields, frame, hourly_bar, hourly_store, internal_fault, utc

COLUMNS = ["open_time", "close_time", "open", "high", "low", "close", "volume"]


def ids(o):
    return [int(v) for v in o.open]


# ---- the class itself ----


def test_new_store_is_empty():
    o = Ohlcv()
    assert len(o) == 0 and repr(o.timeframe) == "Unknown"
    assert o.pop() is None and o.shift() is None and o[0] is None and o[-1] is None
    assert o.bars == [] and o.open == [] and o.open_time == []


@pytest.mark.parametrize(
    "member, signature",
    [
        ("from_bars", "(bars)"),
        ("from_pandas", "(df, timeframe=None)"),
        ("slice", "($self, slice)"),
        ("head", "($self, count)"),
        ("tail", "($self, count)"),
        ("copy", "($self)"),
        ("ref", "($self)"),
        ("extend", "($self, other)"),
        ("resample", "($self, timeframe, align_utc)"),
        ("sort", "($self, ascending)"),
        ("reverse", "($self)"),
        ("clear", "($self)"),
        ("pop", "($self)"),
        ("shift", "($self)"),
        ("push", "($self, bar)"),
        ("push_many", "($self, bars)"),
        ("to_pandas", "($self)"),
        ("sanity_check", "($self)"),
    ],
)
def test_text_signatures(member, signature):
    assert getattr(Ohlcv, member).__text_signature__ == signature


def test_constructor_and_protocols():
    assert Ohlcv.__text_signature__ == "()"
    with pytest.raises(TypeError):
        Ohlcv(1)
    # Indexing never raises IndexError, so the class offers no iteration.
    with pytest.raises(TypeError):
        iter(Ohlcv())


# ---- reads ----


def test_column_getters_copy_the_values():
    o = Ohlcv.from_bars([hourly_bar(0), OhlcvBar(close=2.0)])
    assert o.open_time == [T0, None]
    assert o.close_time == [T0 + HOUR, None]
    assert o.close == [0.5, 2.0]
    assert o.high[0] == 1.0 and math.isnan(o.high[1])
    first, second = o.bars
    assert fields(first) == fields(hourly_bar(0)) and second.close == 2.0 and second.open_time is None
    first.open = 99.0
    assert o[0].open == 0.0


@pytest.mark.parametrize(
    "index, expected", [(0, 0), (4, 4), (-1, 4), (-5, 0), (-6, None), (5, None), (2**31 - 1, None), (-(2**31), None)]
)
def test_getitem(index, expected):
    got = hourly_store(5)[index]
    assert fields(got) == fields(None if expected is None else hourly_bar(expected))


@pytest.mark.parametrize(
    "index, error, prefix",
    [
        (2**31, OverflowError, None),
        (-(2**31) - 1, OverflowError, None),
        (2**70, OverflowError, None),
        (1.5, TypeError, "argument 'index': "),
        ("0", TypeError, "argument 'index': "),
        (slice(0, 1), TypeError, "argument 'index': "),
    ],
)
def test_getitem_refuses(index, error, prefix):
    with pytest.raises(error) as info:
        hourly_store(5)[index]
    if prefix:
        assert str(info.value).startswith(prefix)


@pytest.mark.parametrize(
    "s, expected",
    [
        (slice(1, 4), [1, 2, 3]),
        (slice(-2, None), [3, 4]),
        (slice(None, None), [0, 1, 2, 3, 4]),
        (slice(4, 1), []),
        (slice(-100, 100), [0, 1, 2, 3, 4]),
        (slice(5, None), []),
        # a positive step is applied as Python applies it
        (slice(0, 5, 2), [0, 2, 4]),
        (slice(1, None, 3), [1, 4]),
        (slice(None, None, 10**30), [0]),
        # One element, the bar itself: an end one past the start (the bounds
        # are half-open), from the last bar on, or a step past the end.
        (slice(2, 3), [2]),
        (slice(-1, None), [4]),
        (slice(0, 1), [0]),
        (slice(4, 5), [4]),
        (slice(-5, -4), [0]),
        (slice(4, None, 2), [4]),
    ],
)
def test_slice(s, expected):
    o = hourly_store(5, Timeframe.Hours(1))
    got = o.slice(s)
    assert ids(got) == expected == list(range(5))[s]
    assert [fields(b) for b in got.bars] == [fields(hourly_bar(i)) for i in expected]
    assert str(got.timeframe) == "1h"


def test_slice_refusals():
    o = hourly_store(5)
    with internal_fault("Negative step is not supported"):
        o.slice(slice(None, None, -1))
    with pytest.raises(ValueError):
        o.slice(slice(0, 5, 0))
    with pytest.raises(TypeError):
        o.slice(slice("a", None))
    with pytest.raises(TypeError) as info:
        o.slice(3)
    assert str(info.value) == "argument 'slice': 'int' object cannot be converted to 'slice'"
    assert ids(o) == [0, 1, 2, 3, 4]


@pytest.mark.parametrize(
    "method, count, expected",
    [
        ("head", 10, [0, 1, 2, 3, 4]),
        ("head", 2, [0, 1]),
        ("head", 1, [0]),
        ("head", 0, []),
        ("tail", 2, [3, 4]),
        ("tail", 1, [4]),
        ("tail", 5, [0, 1, 2, 3, 4]),
        ("tail", 2**64 - 1, [0, 1, 2, 3, 4]),
        ("tail", 0, []),
    ],
)
def test_head_tail(method, count, expected):
    got = getattr(hourly_store(5, Timeframe.Days(1)), method)(count)
    assert ids(got) == expected
    assert str(got.timeframe) == "1D"


@pytest.mark.parametrize("count, error", [(-1, OverflowError), (2**64, OverflowError), (1.0, TypeError)])
def test_head_tail_count_errors(count, error):
    for method in (Ohlcv.head, Ohlcv.tail):
        with pytest.raises(error) as info:
            method(hourly_store(3), count)
        if error is TypeError:
            assert str(info.value).startswith("argument 'count': ")


# ---- handles and sharing ----


@pytest.mark.parametrize("share", [Ohlcv.ref, Ohlcv.copy, lambda o: Ctx(o).ohlcv])
def test_handles_share_one_store(share):
    o = hourly_store(3)
    h = share(o)
    h.push(hourly_bar(3))
    assert len(o) == 4
    o.timeframe = Timeframe.Minutes(5)
    assert str(h.timeframe) == "5m"
    o.shift()
    assert ids(h) == [1, 2, 3]


def test_cursor_sees_edits_through_another_handle():
    o = hourly_store(1)
    ctx = Ctx(o.ref())
    assert ctx.next() == 0 and ctx.next() is None
    o.push(hourly_bar(1))
    assert ctx.next() == 1 and ctx.bar.open == 1.0


@pytest.mark.parametrize(
    "derive",
    [
        lambda o: o.slice(slice(None)),
        lambda o: o.head(5),
        lambda o: o.tail(5),
        lambda o: Ohlcv.from_bars(o.bars),
        lambda o: o.resample(Timeframe.Ticks(1), False),
    ],
)
def test_derived_stores_are_independent(derive):
    o = hourly_store(3)
    d = derive(o)
    d.push(hourly_bar(9))
    d.timeframe = Timeframe.Days(1)
    o.pop()
    assert ids(o) == [0, 1] and ids(d) == [0, 1, 2, 9] and repr(o.timeframe) == "Unknown"


# ---- edits ----


def test_extend():
    o = hourly_store(2, Timeframe.Hours(1))
    other = Ohlcv.from_bars([hourly_bar(7), hourly_bar(8)])
    o.extend(other)
    assert ids(o) == [0, 1, 7, 8] and ids(other) == [7, 8] and str(o.timeframe) == "1h"


def test_extend_with_own_store():
    o = hourly_store(3)
    o.extend(o.ref())
    assert ids(o) == [0, 1, 2, 0, 1, 2]
    assert [fields(b) for b in o.bars[3:]] == [fields(b) for b in o.bars[:3]]
    with pytest.raises(RuntimeError) as info:
        o.extend(o)
    assert str(info.value) == "Already mutably borrowed"
    assert len(o) == 6


def test_extend_refuses_other_types():
    with pytest.raises(TypeError) as info:
        hourly_store(1).extend([hourly_bar(1)])
    assert str(info.value) == "argument 'other': 'list' object cannot be converted to 'Ohlcv'"


def by_open_time(*hours):
    return Ohlcv.from_bars(
        [OhlcvBar(open_time=None if h is None else utc(2024, 1, 1, h), open=float(k)) for k, h in enumerate(hours)]
    )


def hours_of(o):
    return [None if t is None else t.hour for t in o.open_time]


@pytest.mark.parametrize("ascending, expected", [(True, [None, 9, 10, 11]), (False, [11, 10, 9, None])])
def test_sort(ascending, expected):
    o = by_open_time(None, 10, 9, 11)
    o.timeframe = Timeframe.Hours(1)
    o.sort(ascending)
    assert hours_of(o) == expected
    assert str(o.timeframe) == "1h"


def test_sort_argument():
    np = pytest.importorskip("numpy")
    o = by_open_time(10, None, 9)
    o.sort(np.bool_(False))
    assert hours_of(o) == [10, 9, None]
    with pytest.raises(TypeError) as info:
        o.sort()
    assert str(info.value) == "Ohlcv.sort() missing 1 required positional argument: 'ascending'"
    with pytest.raises(TypeError) as info:
        o.sort(1)
    assert str(info.value).startswith("argument 'ascending': ")


def test_reverse_clear_pop_shift():
    o = hourly_store(4, Timeframe.Hours(1))
    o.reverse()
    assert ids(o) == [3, 2, 1, 0]
    assert fields(o.pop()) == fields(hourly_bar(0))
    assert fields(o.shift()) == fields(hourly_bar(3))
    assert ids(o) == [2, 1]
    o.clear()
    assert len(o) == 0 and str(o.timeframe) == "1h" and o.pop() is None and o.shift() is None


def test_push_copies_the_bar():
    o = Ohlcv()
    b = hourly_bar(1)
    o.push(b)
    b.open = 50.0
    assert ids(o) == [1]
    with pytest.raises(TypeError) as info:
        o.push({"open": 1.0})
    assert str(info.value) == "argument 'bar': 'dict' object cannot be converted to 'OhlcvBar'"


@pytest.mark.parametrize("bars", [(hourly_bar(5), hourly_bar(6)), [hourly_bar(5), hourly_bar(6)]])
def test_push_many_and_from_bars(bars):
    o = hourly_store(1)
    o.push_many(bars)
    assert ids(o) == [0, 5, 6]
    assert ids(Ohlcv.from_bars(bars)) == [5, 6]


@pytest.mark.parametrize(
    "bad, message",
    [
        ([hourly_bar(5), 3], "argument 'bars': 'int' object cannot be converted to 'OhlcvBar'"),
        ("ab", None),
        (7, None),
    ],
)
def test_bad_bars_leave_the_store_unchanged(bad, message):
    o = hourly_store(2)
    for call in (o.push_many, Ohlcv.from_bars):
        with pytest.raises(TypeError) as info:
            call(bad)
        assert str(info.value).startswith("argument 'bars': ")
        if message:
            assert str(info.value) == message
    assert ids(o) == [0, 1]


def test_timeframe_property():
    o = hourly_store(1)
    o.timeframe = Timeframe.Weeks(2)
    assert str(o.timeframe) == "2W"
    with pytest.raises(AttributeError) as info:
        del o.timeframe
    assert str(info.value) == "can't delete attribute"
    with pytest.raises(TypeError) as info:
        o.timeframe = "1h"
    assert str(info.value) == "argument 'timeframe': 'str' object cannot be converted to 'Timeframe'"
    assert str(o.timeframe) == "2W"


# ---- column-oriented objects ----


def test_from_pandas_plain_object_with_time_and_close():
    times = [T0, T0 + HOUR, T0 + 2 * HOUR]
    o = Ohlcv.from_pandas(frame(close=[1.0, 2.0, 3.0], time=times))
    assert o.close == [1.0, 2.0, 3.0]
    assert o.open_time == times and o.close_time == times
    for column in (o.open, o.high, o.low, o.volume):
        assert all(math.isnan(v) for v in column)
    assert repr(o.timeframe) == "Unknown"


def test_from_pandas_attribute_none_is_absent_and_blocks_time():
    o = Ohlcv.from_pandas(frame(open_time=None, time=[T0], close=None, high=(2,)), Timeframe.Hours(1))
    assert o.open_time == [None] and o.close_time == [T0] and o.high == [2.0] and math.isnan(o.close[0])
    assert str(o.timeframe) == "1h"


def test_from_pandas_without_columns():
    o = Ohlcv.from_pandas(object())
    assert len(o) == 0


@pytest.mark.parametrize(
    "columns, first_bad",
    [
        (dict(open=[1.0, 2.0, 3.0], close=[1.0, 2.0]), "close"),
        (dict(open_time=[T0] * 3, close=[1.0, 2.0]), "close"),
        (dict(time=[T0] * 2, open=[1.0]), "open"),
        (dict(open=[1.0], high=[1.0, 2.0], low=[], volume=[]), "high"),
        (dict(close_time=[T0], volume=[1.0, 2.0]), "volume"),
        (dict(open_time=[], close_time=[T0]), "close_time"),
        (dict(close=[1.0], open_time=[T0, T0]), "close"),
    ],
)
def test_from_pandas_column_length_fault(columns, first_bad):
    with internal_fault(f"assertion failed: {first_bad}.is_none() || {first_bad}.as_ref().unwrap().len() == len"):
        Ohlcv.from_pandas(frame(**columns))


class Recording:
    """Columns as attributes, recording which were read."""

    def __init__(self, **columns):
        self.columns = columns
        self.read = []

    def __getattr__(self, name):
        self.read.append(name)
        if name not in self.columns:
            raise AttributeError(name)
        value = self.columns[name]
        if isinstance(value, Exception):
            raise value
        return value


def test_from_pandas_reads_columns_in_order_and_stops_at_an_error():
    rec = Recording(open=[1.0], close=[1.0, "x"], volume=[1.0], time=[T0])
    with pytest.raises(TypeError) as info:
        Ohlcv.from_pandas(rec)
    assert not str(info.value).startswith("argument")
    assert list(dict.fromkeys(rec.read)) == ["open", "high", "low", "close"]


PRICE_READS = ["open", "high", "low", "close", "volume"]


@pytest.mark.parametrize(
    "columns, reads",
    [
        # each attribute is read once to learn that it is there, once more for its value
        ({}, PRICE_READS + ["open_time", "time", "close_time", "time"]),
        (
            dict(close=[1.0], time=[T0]),
            [
                "open",
                "high",
                "low",
                "close",
                "close",
                "volume",
                "open_time",
                "time",
                "time",
                "close_time",
                "time",
                "time",
            ],
        ),
        # "time" is not consulted for a time attribute that exists, even when it is None
        (
            dict(open_time=[T0], close_time=None, time=[T0]),
            PRICE_READS + ["open_time", "open_time", "close_time", "close_time"],
        ),
    ],
)
def test_from_pandas_reads_presence_then_value(columns, reads):
    rec = Recording(**columns)
    Ohlcv.from_pandas(rec)
    assert rec.read == reads


@pytest.mark.parametrize(
    "columns, error",
    [
        (dict(close="1.0"), TypeError),
        (dict(close=5), TypeError),
        (dict(volume=KeyError("boom")), KeyError),
        (dict(time=["2024-01-01"]), TypeError),
        (dict(open_time=[dt.datetime(2024, 1, 1)]), TypeError),
        (dict(time=[dt.datetime(2024, 1, 1, tzinfo=dt.timezone(dt.timedelta(hours=1)))]), ValueError),
    ],
)
def test_from_pandas_column_errors(columns, error):
    with pytest.raises(error):
        Ohlcv.from_pandas(Recording(**columns))


class WritesInto:
    """A number whose conversion writes 99.0 into `target[0]`."""

    def __init__(self, target):
        self.target = target

    def __float__(self):
        self.target[0] = 99.0
        return 1.0


class WritingColumns:
    """Columns as properties: reading "high" writes into the open column."""

    def __init__(self, open_column):
        self._open = open_column

    @property
    def open(self):
        return self._open

    @property
    def high(self):
        self._open[0] = 99.0
        return [1.0]


@pytest.mark.parametrize(
    "make",
    [
        lambda a: frame(open=a, high=[WritesInto(a)]),
        lambda a: frame(open=a, close=a, volume=memoryview(a), high=[WritesInto(a)]),
        WritingColumns,
    ],
    ids=["a later element conversion", "three buffer columns, then an element conversion", "a later attribute read"],
)
def test_from_pandas_reads_a_buffer_column_before_the_next_column(make):
    # A column read in one pass holds the values it had when it was read,
    # whatever code that reading later columns runs writes into its buffer.
    import array

    o = Ohlcv.from_pandas(make(array.array("d", [1.0])))
    assert o.open == [1.0] and o.high == [1.0]


@pytest.mark.skipif(ASAN, reason="AddressSanitizer's quarantine keeps freed memory resident")
def test_from_pandas_loads_a_frame_beside_its_bars_alone(pd):
    # In a child process, to read its own peak resident memory: loading a
    # frame of float64 and UTC datetime64 columns adds about the store's bars
    # (88 bytes each) to it, not a copy of every column besides.
    code = textwrap.dedent(
        """
        import numpy as np, pandas as pd, vuzad_core as vc
        def resident(key):
            return int(next(l for l in open("/proc/self/status") if l.startswith(key)).split()[1]) * 1024
        n = 300_000
        t = pd.Series(pd.to_datetime(1_700_000_000_000_000_000 + np.arange(n) * 60_000_000_000, utc=True))
        close = np.linspace(100.0, 200.0, n)
        df = pd.DataFrame({"open_time": t, "close_time": t + pd.Timedelta(minutes=1), "open": close,
                           "high": close + 1, "low": close - 1, "close": close, "volume": close})
        vc.Ohlcv.from_pandas(df.head(10))
        before = resident("VmRSS:")
        open("/proc/self/clear_refs", "w").write("5")  # the peak, from here on
        store = vc.Ohlcv.from_pandas(df)
        print((resident("VmHWM:") - before) / (88 * n))
        back = store.to_pandas()
        assert all((back[name] == df[name]).all() for name in df.columns)
        """
    )
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=120)
    assert out.returncode == 0, out.stderr
    assert float(out.stdout) <= 1.3


def test_from_pandas_timeframe_argument():
    with pytest.raises(TypeError) as info:
        Ohlcv.from_pandas(frame(close=[1.0]), "1h")
    assert str(info.value) == "argument 'timeframe': 'str' object cannot be converted to 'Timeframe'"


# ---- pandas ----


@pytest.fixture
def pd():
    return pytest.importorskip("pandas")


def sample_frame(pd, n=5, index=None):
    open_time = pd.date_range("2024-01-01 09:00", periods=n, freq="h", tz="UTC")
    return pd.DataFrame(
        {
            "open_time": open_time,
            "close_time": open_time + pd.Timedelta(hours=1),
            "open": [float(i) for i in range(n)],
            "high": [i + 1.0 for i in range(n)],
            "low": [i - 1.0 for i in range(n)],
            "close": [i + 0.5 for i in range(n)],
            "volume": [10.0 * i for i in range(n)],
        },
        index=index,
    )


def test_from_pandas_data_frame(pd):
    o = Ohlcv.from_pandas(sample_frame(pd), Timeframe.Hours(1))
    assert [fields(b) for b in o.bars] == [fields(hourly_bar(i)) for i in range(5)]
    assert str(o.timeframe) == "1h"


def test_from_pandas_reads_by_position_not_label(pd):
    df = sample_frame(pd, 3, index=[30, 10, 20])
    assert Ohlcv.from_pandas(df).open == [0.0, 1.0, 2.0]


def test_from_pandas_data_frame_with_time_and_close(pd):
    times = pd.date_range("2024-01-01", periods=3, freq="D", tz="UTC")
    o = Ohlcv.from_pandas(pd.DataFrame({"time": times, "close": [1.0, 2.0, 3.0]}))
    expected = [utc(2024, 1, d) for d in (1, 2, 3)]
    assert o.open_time == expected and o.close_time == expected and o.close == [1.0, 2.0, 3.0]
    assert all(math.isnan(v) for v in o.open + o.high + o.low + o.volume)


def test_to_pandas_round_trip(pd):
    df = sample_frame(pd)
    back = Ohlcv.from_pandas(df).to_pandas()
    assert list(back.columns) == COLUMNS
    for name in COLUMNS:
        assert list(back[name]) == list(df[name])
    assert str(back["open_time"].dtype).endswith(", UTC]")


def test_missing_values_round_trip(pd):
    o = Ohlcv.from_bars([hourly_bar(0), OhlcvBar(close=1.0)])
    df = o.to_pandas()
    assert pd.isna(df["open_time"][1]) and math.isnan(df["open"][1])
    # pandas writes the missing time as NaT, which reads back as no time
    back = Ohlcv.from_pandas(df)
    assert back.open_time == [T0, None] and back.close_time == [T0 + HOUR, None]
    assert math.isnan(back.volume[1]) and back.close == [0.5, 1.0]


def test_from_pandas_refuses_other_zones(pd):
    naive = pd.DataFrame({"time": pd.date_range("2024-01-01", periods=2, freq="h"), "close": [1.0, 2.0]})
    with pytest.raises(TypeError) as info:
        Ohlcv.from_pandas(naive)
    assert str(info.value) == "expected a datetime with non-None tzinfo"
    paris = pd.DataFrame({"time": pd.date_range("2024-01-01", periods=2, freq="h", tz="Europe/Paris")})
    with pytest.raises(ValueError) as info:
        Ohlcv.from_pandas(paris)
    assert str(info.value) == "expected datetime.timezone.utc"


def test_to_pandas_of_empty_store(pd):
    df = Ohlcv().to_pandas()
    assert list(df.columns) == COLUMNS and len(df) == 0


# Times at and just past the ends of pandas' nanosecond range, where a time
# column stops going to pandas as microsecond counts and goes as datetimes.
NS_FIRST = dt.datetime(1677, 9, 21, 0, 12, 43, 145225, tzinfo=dt.timezone.utc)
NS_LAST = dt.datetime(2262, 4, 11, 23, 47, 16, 854775, tzinfo=dt.timezone.utc)


@pytest.mark.parametrize(
    "bars",
    [
        [hourly_bar(0), hourly_bar(1)],
        [hourly_bar(0), OhlcvBar(close=1.0), OhlcvBar(open_time=T0, open=-0.0)],  # absent times and prices
        [OhlcvBar(close=1.0), OhlcvBar(open=2.0)],  # no time at all
        [OhlcvBar(open_time=NS_FIRST, close_time=NS_LAST)],
        [
            OhlcvBar(
                open_time=NS_FIRST - dt.timedelta(microseconds=1), close_time=NS_LAST + dt.timedelta(microseconds=1)
            )
        ],
        [OhlcvBar(open_time=utc(1, 1, 1), close_time=dt.datetime.max.replace(tzinfo=dt.timezone.utc))],
        [],
    ],
)
def test_to_pandas_is_the_frame_of_the_column_lists(pd, monkeypatch, bars):
    # The frame is what pandas.DataFrame makes of the dict of the seven
    # columns as lists (datetimes or None, floats): same types, zone, NaT,
    # values to the bit, column order and index.
    o = Ohlcv.from_bars(bars)
    expected = pd.DataFrame({name: getattr(o, name) for name in COLUMNS})
    calls = []
    frame_type = pd.DataFrame

    def spy(*args, **kwargs):
        calls.append((args, kwargs))
        return frame_type(*args, **kwargs)

    monkeypatch.setattr(pd, "DataFrame", spy)
    df = o.to_pandas()
    ((args, kwargs),) = calls
    assert kwargs == {} and len(args) == 1 and type(args[0]) is dict and list(args[0]) == COLUMNS
    pd.testing.assert_frame_equal(df, expected, check_exact=True)
    assert list(df.dtypes) == list(expected.dtypes) and type(df.index) is type(expected.index)
    for name in ("open_time", "close_time"):
        assert getattr(df[name].dtype, "tz", None) is getattr(expected[name].dtype, "tz", None)
    for name in COLUMNS[2:]:
        assert [struct.pack("<d", v) for v in df[name]] == [struct.pack("<d", v) for v in expected[name]]


def test_to_pandas_without_pandas(monkeypatch):
    monkeypatch.setitem(sys.modules, "pandas", None)
    with pytest.raises(ImportError):
        hourly_store(1).to_pandas()


# ---- pandas time columns ----
#
# A Series of datetime64 in UTC is read through its counts, any other column
# element by element: each must give what the same values give as a list of
# Python objects (Timestamps, NaT), errors included.

# Counts in each unit: before and after 1970, digits below the microsecond
# (which a Timestamp's datetime fields drop, rounding down), NaT, and the
# ends of datetime's range where the unit reaches them.
TIME_COUNTS = {
    "s": [0, -1, 1_700_000_000, None, -62_135_596_800, 253_402_300_799],
    "ms": [0, -1, -1_001, 1_700_000_000_123, None, 253_402_300_799_999],
    "us": [0, -1, 1_700_000_000_123_456, None, -62_135_596_800_000_000, 253_402_300_799_999_999],
    "ns": [
        0,
        -500,
        -1_500,
        1_499,
        -86_400_000_000_001,
        1_700_000_000_123_456_789,
        None,
        # Timestamp.min and the rest of the first second of the range, whose
        # floored second times 10**9 is below the least int64
        -(2**63) + 1,
        -9_223_372_036_000_000_001,
    ],
}


def utc_series(pd, unit, counts=None, zone="UTC"):
    import numpy as np

    values = TIME_COUNTS[unit] if counts is None else counts
    array = np.array([np.datetime64("NaT" if c is None else c, unit) for c in values], dtype=f"datetime64[{unit}]")
    naive = pd.Series(array)
    return naive if zone is None else naive.dt.tz_localize("UTC").dt.tz_convert(zone)


def zone(module, *args):
    def make(pd):
        lib = pytest.importorskip(module)
        return {
            "zoneinfo": lambda: lib.ZoneInfo(*args),
            "pytz": lambda: lib.timezone(*args),
            "dateutil.tz": lambda: lib.tzutc(),
        }[module]()

    return make


WINTER_NS = [1_704_067_200_000_000_000, 1_704_153_600_000_000_000]  # 2024-01-01, -02
SUMMER_NS = [1_717_200_000_000_000_000]  # 2024-06-01

TIME_SERIES = {
    **{f"UTC {unit}": (lambda pd, u=unit: utc_series(pd, u)) for unit in TIME_COUNTS},
    "zoneinfo UTC": lambda pd: utc_series(pd, "ns", zone=zone("zoneinfo", "UTC")(pd)),
    "pytz UTC": lambda pd: utc_series(pd, "ns", zone=zone("pytz", "UTC")(pd)),
    "dateutil tzutc": lambda pd: utc_series(pd, "ns", zone=zone("dateutil.tz")(pd)),
    "fixed zero offset named Z": lambda pd: utc_series(pd, "us", zone=dt.timezone(dt.timedelta(0), "Z")),
    "fixed offset +01:00": lambda pd: utc_series(pd, "us", zone=dt.timezone(dt.timedelta(hours=1))),
    "London, winter only": lambda pd: utc_series(pd, "ns", WINTER_NS, zone("zoneinfo", "Europe/London")(pd)),
    "London, winter then summer": lambda pd: utc_series(
        pd, "ns", WINTER_NS + SUMMER_NS + WINTER_NS, zone("zoneinfo", "Europe/London")(pd)
    ),
    "pytz London, winter only": lambda pd: utc_series(pd, "ns", WINTER_NS, zone("pytz", "Europe/London")(pd)),
    "naive": lambda pd: utc_series(pd, "ns", zone=None),
    "naive, NaT first": lambda pd: utc_series(pd, "us", [None] + WINTER_NS, zone=None),
    "naive, NaT only": lambda pd: utc_series(pd, "us", [None, None], zone=None),
    "UTC empty": lambda pd: utc_series(pd, "ns", []),
    "object empty": lambda pd: pd.Series([], dtype=object),
    "object Timestamps": lambda pd: utc_series(pd, "ns").astype(object),
    "labels not a range": lambda pd: utc_series(pd, "ns").set_axis(range(10 * len(TIME_COUNTS["ns"]), 0, -10)),
    "Series subclass": lambda pd: type("SeriesSubclass", (pd.Series,), {})(utc_series(pd, "ns")),
    "DatetimeIndex": lambda pd: pd.DatetimeIndex(utc_series(pd, "ns")),
    "beyond year 9999": lambda pd: utc_series(pd, "s", [0, 253_402_300_800]),
    "before year 1": lambda pd: utc_series(pd, "s", [-62_135_596_801, 0]),
}


def time_outcome(make):
    """The times read from a frame with the column as its "time", or the
    error's type and text (also of making the column)."""
    try:
        o = Ohlcv.from_pandas(frame(time=make()))
    except Exception as e:
        return type(e), str(e)
    return o.open_time, o.close_time


@pytest.mark.parametrize("name", TIME_SERIES)
def test_a_time_column_reads_as_its_elements_do(pd, name):
    column = TIME_SERIES[name](pd)
    assert time_outcome(lambda: column) == time_outcome(lambda: list(column))


class FreesItsFirstType:
    """A time column whose iteration, between its two elements, frees the type
    of the first (a NaT look-alike) and makes types until one lands at its
    address, of which the second element is. `reused` says whether one did."""

    reused = None

    def __len__(self):
        return 2

    def __getitem__(self, i):
        raise IndexError(i)

    def __iter__(self):
        missing = type("NaTType", (dt.datetime,), {"__module__": "pandas.fake"})
        address = id(missing)
        yield missing(2024, 1, 1)
        del missing
        gc.collect()
        kept = [type("Later", (dt.datetime,), {})]
        while id(kept[-1]) != address and len(kept) < 100:
            kept.append(type("Later", (dt.datetime,), {}))
        self.reused = id(kept[-1]) == address
        yield kept[-1](2024, 1, 3, tzinfo=dt.timezone.utc)


def test_a_time_column_knows_missing_times_by_a_type_it_holds():
    column = FreesItsFirstType()
    assert Ohlcv.from_pandas(frame(open_time=column)).open_time == [None, utc(2024, 1, 3)], column.reused


def test_a_time_column_keeps_whole_microseconds_rounded_down(pd):
    got = Ohlcv.from_pandas(frame(time=utc_series(pd, "ns", [-500, -1_500, 1_499, None]))).open_time
    epoch = utc(1970, 1, 1)
    assert got == [
        epoch - dt.timedelta(microseconds=1),
        epoch - dt.timedelta(microseconds=2),
        epoch + dt.timedelta(microseconds=1),
        None,
    ]


@pytest.mark.parametrize(
    "open_time, close_time, error, message",
    [
        ("naive", "paris", TypeError, "expected a datetime with non-None tzinfo"),
        ("paris", "naive", ValueError, "expected datetime.timezone.utc"),
        ("utc", "naive", TypeError, "expected a datetime with non-None tzinfo"),
    ],
)
def test_time_columns_fail_in_order(pd, open_time, close_time, error, message):
    # open_time is read before close_time, each the fast way or element by
    # element, and the first error ends the call
    zones = {"naive": None, "paris": "Europe/Paris", "utc": "UTC"}
    df = frame(
        close=pd.Series([1.0, 2.0]),
        open_time=utc_series(pd, "ns", WINTER_NS, zones[open_time]),
        close_time=utc_series(pd, "ns", WINTER_NS, zones[close_time]),
    )
    with pytest.raises(error) as info:
        Ohlcv.from_pandas(df)
    assert str(info.value) == message
