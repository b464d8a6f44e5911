import datetime as dt
import math

import pytest

from vuzad_core import Ohlcv, OhlcvBar, Timeframe
from conftest import HOUR, fields, internal_fault, utc

MINUTE = dt.timedelta(minutes=1)


def minute_bars(start, count, step=MINUTE):
    """Bars k = 0 .. count - 1 opening at start + k * step, one step long;
    prices and volume identify the bar."""
    return [
        OhlcvBar(
            open_time=start + k * step,
            close_time=start + (k + 1) * step,
            open=100.0 + k,
            high=110.0 + k,
            low=90.0 - k,
            close=105.0 + k,
            volume=1.0 + k,
        )
        for k in range(count)
    ]


def combined(bars):
    """A group of bars in time order, combined plainly."""
    return OhlcvBar(
        open_time=bars[0].open_time,
        close_time=bars[-1].close_time,
        open=bars[0].open,
        high=max(b.high for b in bars),
        low=min(b.low for b in bars),
        close=bars[-1].close,
        volume=sum(b.volume for b in bars),
    )


def groups_of(bars, sizes):
    out, at = [], 0
    for size in sizes:
        out.append(combined(bars[at : at + size]))
        at += size
    return out


# ---- by bar count ----


@pytest.mark.parametrize(
    "timeframe, align_utc, sizes",
    [
        (Timeframe.Ticks(3), False, [3, 3, 1]),
        (Timeframe.Ticks(3), True, [3, 3, 1]),  # alignment is not looked at
        (Timeframe.Ranges(2), True, [2, 2, 2, 1]),
        (Timeframe.Ticks(1), False, [1] * 7),
        (Timeframe.Ticks(7), False, [7]),
        (Timeframe.Ticks(2**64 - 1), False, [7]),
    ],
)
def test_by_bars(timeframe, align_utc, sizes):
    bars = minute_bars(utc(2024, 1, 1, 10), 7)
    got = Ohlcv.from_bars(bars).resample(timeframe, align_utc)
    assert [fields(b) for b in got.bars] == [fields(b) for b in groups_of(bars, sizes)]
    assert repr(got.timeframe) == repr(timeframe)


def test_by_zero_bars_copies_and_keeps_bars_without_times():
    bars = [OhlcvBar(close=1.0), OhlcvBar(close=2.0, volume=3.0)]
    o = Ohlcv.from_bars(bars)
    got = o.resample(Timeframe.Ticks(0), False)
    assert got.close == [1.0, 2.0] and str(got.timeframe) == "0T"
    merged = o.resample(Timeframe.Ticks(2), False)
    assert merged.close == [1.0] and math.isnan(merged.volume[0])


# ---- by duration ----


def test_duration_groups_are_anchored_at_their_first_bar():
    bars = minute_bars(utc(2024, 1, 1, 10, 2), 7)  # 10:02 .. 10:08
    got = Ohlcv.from_bars(bars).resample(Timeframe.Minutes(5), False)
    assert [fields(b) for b in got.bars] == [fields(b) for b in groups_of(bars, [5, 2])]
    assert [t.minute for t in got.open_time] == [2, 7]
    assert str(got.timeframe) == "5m"


@pytest.mark.parametrize(
    "timeframe, minutes, expected",
    [
        # an earlier bar joins the open group and becomes its open side
        (Timeframe.Minutes(5), [0, 3, -10, 6], [(-10, [0, 3, -10]), (6, [6])]),
        # the anchor is the opening bar's time, not the group's earliest
        (Timeframe.Minutes(5), [10, 2, 14, 15], [(2, [10, 2, 14]), (15, [15])]),
        # a zero duration only gathers bars earlier than the anchor
        (Timeframe.Seconds(0), [1, 2, 2, 1], [(1, [1]), (2, [2]), (1, [2, 1])]),
        (Timeframe.Hours(1), [0, 59, 60, 61], [(0, [0, 59]), (60, [60, 61])]),
    ],
)
def test_duration_groups(timeframe, minutes, expected):
    start = utc(2024, 1, 1, 10)
    o = Ohlcv.from_bars([OhlcvBar(open_time=start + m * MINUTE, volume=1.0) for m in minutes])
    got = o.resample(timeframe, False)
    assert got.open_time == [start + m * MINUTE for m, _ in expected]
    assert got.volume == [float(len(members)) for _, members in expected]


@pytest.mark.parametrize("timeframe", [Timeframe.Minutes(1), Timeframe.Days(1), Timeframe.Unknown()])
def test_empty_store_resamples_to_empty(timeframe):
    for align_utc in (False, True):
        if timeframe.unknown and not align_utc:
            continue
        got = Ohlcv().resample(timeframe, align_utc)
        assert len(got) == 0 and repr(got.timeframe) == repr(timeframe)


# ---- calendar buckets ----


@pytest.mark.parametrize(
    "timeframe, open_time, bucket",
    [
        (Timeframe.Minutes(5), utc(2024, 1, 1, 10, 2), utc(2024, 1, 1, 10, 0)),
        (Timeframe.Minutes(5), utc(2024, 1, 1, 10, 5), utc(2024, 1, 1, 10, 5)),
        (Timeframe.Minutes(7), utc(2024, 1, 1, 10, 59, 30), utc(2024, 1, 1, 10, 56)),  # restarts each hour
        (Timeframe.Minutes(90), utc(2024, 1, 1, 10, 59), utc(2024, 1, 1, 10, 0)),
        (
            Timeframe.Seconds(15),
            dt.datetime(2024, 1, 1, 10, 0, 37, 500000, tzinfo=dt.timezone.utc),
            utc(2024, 1, 1, 10, 0, 30),
        ),
        (Timeframe.Hours(5), utc(2024, 1, 1, 23, 30), utc(2024, 1, 1, 20)),
        (Timeframe.Hours(5), utc(2024, 1, 2, 0, 30), utc(2024, 1, 2)),
        (Timeframe.Hours(1), utc(1969, 12, 31, 23, 59), utc(1969, 12, 31, 23)),
        (Timeframe.Days(1), utc(2024, 3, 10, 15), utc(2024, 3, 10)),
        (Timeframe.Days(2), utc(1969, 12, 31, 12), utc(1969, 12, 30)),
        (Timeframe.Days(2), utc(1970, 1, 2, 12), utc(1970, 1, 1)),
        (Timeframe.Weeks(1), utc(2024, 1, 7, 23), utc(2024, 1, 1)),  # Sunday -> its Monday
        (Timeframe.Weeks(2), utc(1970, 1, 14), utc(1970, 1, 5)),
        (Timeframe.Weeks(2), utc(1970, 1, 21), utc(1970, 1, 19)),
        (Timeframe.Weeks(2), utc(1969, 12, 31), utc(1969, 12, 22)),
        (Timeframe.Weeks(1), utc(1970, 1, 1), utc(1969, 12, 29)),
        (Timeframe.Months(3), utc(2024, 3, 31, 23), utc(2024, 1, 1)),
        (Timeframe.Months(3), utc(2024, 4, 2), utc(2024, 4, 1)),
        (Timeframe.Months(5), utc(1969, 12, 5), utc(1969, 8, 1)),
        (Timeframe.Months(1), utc(2024, 2, 29, 12), utc(2024, 2, 1)),
        (Timeframe.Years(5), utc(2024, 6, 1), utc(2020, 1, 1)),
        (Timeframe.Years(5), utc(1969, 6, 1), utc(1965, 1, 1)),
        (Timeframe.Years(1), utc(1, 1, 1, 5), utc(1, 1, 1)),
        (Timeframe.Years(10**12), utc(2024, 6, 1), utc(1970, 1, 1)),
        (
            Timeframe.Unknown(),
            dt.datetime(2024, 1, 1, 10, 0, 0, 1, tzinfo=dt.timezone.utc),
            dt.datetime(2024, 1, 1, 10, 0, 0, 1, tzinfo=dt.timezone.utc),
        ),
    ],
)
def test_calendar_bucket_start(timeframe, open_time, bucket):
    b = OhlcvBar(open_time=open_time, close_time=open_time + MINUTE, open=1.0)
    got = Ohlcv.from_bars([b]).resample(timeframe, True)
    assert got.open_time == [bucket] and got.open == [1.0]
    if timeframe.weeks:
        assert bucket.weekday() == 0


def test_calendar_groups_worked_case():
    bars = minute_bars(utc(2024, 1, 1, 10, 2), 7)  # 10:02 .. 10:08
    got = Ohlcv.from_bars(bars).resample(Timeframe.Minutes(5), True)
    expected = groups_of(bars, [3, 4])
    expected[0].open_time = utc(2024, 1, 1, 10, 0)
    assert [fields(b) for b in got.bars] == [fields(b) for b in expected]
    # the merged close time stands for units other than days and hours
    assert got.close_time == [utc(2024, 1, 1, 10, 5), utc(2024, 1, 1, 10, 9)]


@pytest.mark.parametrize(
    "timeframe, hours", [(Timeframe.Days(1), 24), (Timeframe.Hours(5), 5), (Timeframe.Hours(12), 12)]
)
def test_days_and_hours_groups_close_one_period_after_their_start(timeframe, hours):
    bars = minute_bars(utc(2024, 1, 1), 48, step=HOUR)  # two days of hourly bars
    got = Ohlcv.from_bars(bars).resample(timeframe, True)
    # hour buckets restart at midnight, so the last one of a day is short
    starts = [utc(2024, 1, day) + h * HOUR for day in (1, 2) for h in range(0, 24, hours)]
    assert got.open_time == starts
    assert got.close_time == [start + hours * HOUR for start in starts]
    ends = [min(start + hours * HOUR, utc(2024, 1, start.day) + 24 * HOUR) for start in starts]
    assert got.volume == [sum(b.volume for b in bars if start <= b.open_time < end) for start, end in zip(starts, ends)]


def test_days_worked_case():
    bars = minute_bars(utc(2024, 1, 1), 48, step=HOUR)
    got = Ohlcv.from_bars(bars).resample(Timeframe.Days(1), True)
    assert got.open_time == [utc(2024, 1, 1), utc(2024, 1, 2)]
    assert got.close_time == [utc(2024, 1, 2), utc(2024, 1, 3)]
    assert got.open == [100.0, 124.0] and got.close == [105.0 + 23, 105.0 + 47]
    assert str(got.timeframe) == "1D"


@pytest.mark.parametrize(
    "timeframe, minutes, expected",
    [
        # unsorted input: a bucket seen again after another opens a new group
        (Timeframe.Minutes(5), [1, 7, 2], [(0, 1), (5, 1), (0, 1)]),
        (Timeframe.Minutes(5), [1, 2, 7, 9, 3], [(0, 2), (5, 2), (0, 1)]),
        # Unknown merges runs of equal open times only
        (Timeframe.Unknown(), [4, 4, 5, 4], [(4, 2), (5, 1), (4, 1)]),
    ],
)
def test_calendar_runs(timeframe, minutes, expected):
    start = utc(2024, 1, 1, 10)
    o = Ohlcv.from_bars([OhlcvBar(open_time=start + m * MINUTE, volume=1.0) for m in minutes])
    got = o.resample(timeframe, True)
    assert got.open_time == [start + m * MINUTE for m, _ in expected]
    assert got.volume == [float(n) for _, n in expected]
    assert repr(got.timeframe) == repr(timeframe)


def test_source_store_is_unchanged():
    bars = minute_bars(utc(2024, 1, 1, 10, 2), 7)
    o = Ohlcv.from_bars(bars)
    o.timeframe = Timeframe.Minutes(1)
    o.resample(Timeframe.Minutes(5), True)
    assert [fields(b) for b in o.bars] == [fields(b) for b in bars] and str(o.timeframe) == "1m"


# ---- faults ----

NO_OPEN_TIME = [OhlcvBar(open_time=utc(2024, 1, 1), volume=1.0), OhlcvBar(volume=1.0)]


@pytest.mark.parametrize(
    "bars, timeframe, align_utc, message",
    [
        ([OhlcvBar(open_time=utc(2024, 1, 1))], Timeframe.Unknown(), False, "Unknown timeframe"),
        ([], Timeframe.Unknown(), False, "Unknown timeframe"),
        ([OhlcvBar()], Timeframe.Minutes(1), False, "Bar must have an open time"),
        (NO_OPEN_TIME, Timeframe.Minutes(1), False, "Bar must have an open time"),
        (NO_OPEN_TIME, Timeframe.Minutes(1), True, "Bar must have an open time"),
        (NO_OPEN_TIME, Timeframe.Unknown(), True, "Bar must have an open time"),
        (
            [OhlcvBar(open_time=utc(2024, 1, 1))],
            Timeframe.Days(0),
            True,
            "resample: no calendar bucket can be computed for Days(0)",
        ),
        (
            [OhlcvBar(open_time=utc(2024, 1, 1))],
            Timeframe.Months(0),
            True,
            "resample: no calendar bucket can be computed for Months(0)",
        ),
        (
            [OhlcvBar(open_time=utc(2024, 1, 1))],
            Timeframe.Days(2**62),
            True,
            "resample: the close time of the Days(4611686018427387904) bucket starting at 1970-01-01T00:00:00Z"
            " is beyond the date-time range",
        ),
        (
            [OhlcvBar(open_time=utc(1969, 1, 1))],
            Timeframe.Years(2**40),
            True,
            "resample: the Years(1099511627776) bucket of 1969-01-01T00:00:00Z starts beyond the date-time range",
        ),
        (
            [OhlcvBar(open_time=utc(1969, 1, 1))],
            Timeframe.Days(2**62),
            True,
            "resample: the Days(4611686018427387904) bucket of 1969-01-01T00:00:00Z starts beyond the date-time range",
        ),
    ],
)
def test_resample_faults(bars, timeframe, align_utc, message):
    with internal_fault(message):
        Ohlcv.from_bars(bars).resample(timeframe, align_utc)


def test_duration_beyond_the_range_is_a_fault():
    with internal_fault("duration out of range: too many days"):
        Ohlcv.from_bars([OhlcvBar(open_time=utc(2024, 1, 1))]).resample(Timeframe.Years(2**62), False)


def test_resample_arguments():
    o = Ohlcv.from_bars(minute_bars(utc(2024, 1, 1), 2))
    with pytest.raises(TypeError) as info:
        o.resample("5m", True)
    assert str(info.value) == "argument 'timeframe': 'str' object cannot be converted to 'Timeframe'"
    with pytest.raises(TypeError) as info:
        o.resample(Timeframe.Minutes(5), 1)
    assert str(info.value).startswith("argument 'align_utc': ")
    with pytest.raises(TypeError) as info:
        o.resample(Timeframe.Minutes(5))
    assert str(info.value) == "Ohlcv.resample() missing 1 required positional argument: 'align_utc'"
    np = pytest.importorskip("numpy")
    assert len(o.resample(Timeframe.Minutes(5), np.bool_(True))) == 1


# ---- sanity check ----


def complete(open_time, close_time, volume=1.0):
    return OhlcvBar(open_time=open_time, close_time=close_time, open=1.0, high=2.0, low=0.5, close=1.5, volume=volume)


NINE = utc(2024, 1, 1, 9)
TEN = utc(2024, 1, 1, 10)
ELEVEN = utc(2024, 1, 1, 11)


@pytest.mark.parametrize(
    "bars, problems",
    [
        ([], ["ohlcv is empty", "ohlcv volume is all NaN"]),
        ([complete(NINE, TEN)], []),
        ([complete(NINE, TEN), complete(TEN, ELEVEN)], []),
        (
            [OhlcvBar(open=1.0, high=1.0, low=1.0, close=1.0), OhlcvBar(open=1.0, high=1.0, low=1.0, close=1.0)],
            [
                "ohlcv volume is all NaN",
                "bar[0 | None | None]: close_time <= open_time",
                "bar[1 | None | None]: close_time <= open_time, close_time <= prev_bar.close_time, "
                "open_time <= prev_bar.open_time",
            ],
        ),
        (
            [complete(NINE, TEN), complete(NINE, TEN)],
            [
                "bar[1 | Some(2024-01-01T09:00:00Z) | Some(2024-01-01T10:00:00Z)]: open_time < prev_bar.close_time, "
                "close_time <= prev_bar.close_time, open_time <= prev_bar.open_time"
            ],
        ),
        (
            [complete(NINE, TEN), OhlcvBar(open_time=TEN, close_time=ELEVEN)],
            [
                "bar[1 | Some(2024-01-01T10:00:00Z) | Some(2024-01-01T11:00:00Z)]: open is NaN, high is NaN, "
                "low is NaN, close is NaN, volume is NaN"
            ],
        ),
        (
            # every issue of a bar, in their order
            [complete(TEN, ELEVEN), OhlcvBar(open_time=NINE, close_time=NINE)],
            [
                "bar[1 | Some(2024-01-01T09:00:00Z) | Some(2024-01-01T09:00:00Z)]: close_time <= open_time, "
                "open_time < prev_bar.close_time, close_time <= prev_bar.close_time, open_time <= prev_bar.open_time, "
                "open is NaN, high is NaN, low is NaN, close is NaN, volume is NaN"
            ],
        ),
        (
            # each bar is compared with its predecessor only
            [complete(NINE, TEN), complete(None, ELEVEN), complete(TEN, None)],
            [
                "bar[1 | None | Some(2024-01-01T11:00:00Z)]: open_time < prev_bar.close_time, "
                "open_time <= prev_bar.open_time",
                "bar[2 | Some(2024-01-01T10:00:00Z) | None]: close_time <= open_time, open_time < prev_bar.close_time, "
                "close_time <= prev_bar.close_time",
            ],
        ),
        (
            [complete(NINE, TEN, volume=math.nan)],
            ["ohlcv volume is all NaN"],
        ),
    ],
)
def test_sanity_check(bars, problems):
    assert Ohlcv.from_bars(bars).sanity_check() == (not problems, problems)
