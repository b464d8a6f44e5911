"""Load a data frame as most data sources give it into a bar store.

Such a frame has capitalised columns ("Open", ..., "Volume") and the bar times
in a DatetimeIndex, naive or in the exchange's time zone. `Ohlcv.from_pandas`
reads only the attributes "open", "high", "low", "close", "volume",
"open_time" and "close_time" (or "time"), with times aware and in UTC, so the
frame is renamed and its index turned into the two time columns first.
"""

import numpy as np
import pandas as pd

import vuzad_core as vz

# A synthetic daily stock history: business days, naive dates, capitalised columns.
rng = np.random.default_rng(11)
days = pd.bdate_range("2023-01-02", periods=250, name="Date")
close = 50.0 * np.exp(np.cumsum(rng.normal(0.0, 0.015, len(days))))
open_ = np.concatenate([[50.0], close[:-1]]) * np.exp(rng.normal(0.0, 0.003, len(days)))
frame = pd.DataFrame(
    {
        "Open": open_,
        "High": np.maximum(open_, close) * 1.01,
        "Low": np.minimum(open_, close) * 0.99,
        "Close": close,
        "Adj Close": close,
        "Volume": rng.integers(100_000, 900_000, len(days)),
    },
    index=days,
)

# As it is, nothing in it has a name the store reads: the store is empty.
print("as given:", len(vz.Ohlcv.from_pandas(frame)), "bars")


def to_store(df: pd.DataFrame, bar_length: pd.Timedelta, tz: str | None = None) -> vz.Ohlcv:
    """A store from a frame with capitalised columns and a DatetimeIndex of
    open times. Naive times are taken in `tz` (UTC when None); every time is
    converted to UTC. A bar closes `bar_length` after it opens."""
    times = pd.DatetimeIndex(df.index)
    if times.tz is None:
        times = times.tz_localize(tz or "UTC")
    open_time = times.tz_convert("UTC")
    columns = pd.DataFrame(
        {
            "open_time": open_time,
            "close_time": open_time + bar_length,
            "open": df["Open"].to_numpy(float),
            "high": df["High"].to_numpy(float),
            "low": df["Low"].to_numpy(float),
            "close": df["Close"].to_numpy(float),
            "volume": df["Volume"].to_numpy(float),
        }
    )
    return vz.Ohlcv.from_pandas(columns, vz.Timeframe.from_duration(bar_length))


# Daily bars with naive dates: each bar covers its UTC day.
daily = to_store(frame, pd.Timedelta(days=1))
ok, problems = daily.sanity_check()
print(f"daily: {len(daily)} bars of {daily.timeframe}, first opens {daily.open_time[0]}, sanity check {ok}")

# The same history as 09:30 New York session bars of 6.5 hours, local times in the index.
local = frame.set_axis(frame.index + pd.Timedelta(hours=9, minutes=30)).tz_localize("America/New_York")
sessions = to_store(local, pd.Timedelta(hours=6, minutes=30))
print(f"sessions: first opens {sessions.open_time[0]}, closes {sessions.close_time[0]}")
print("sanity check:", sessions.sanity_check()[0])

# Without close times every bar fails the check: a missing close time counts
# as earlier than its open time.
no_close = vz.Ohlcv.from_pandas(
    pd.DataFrame({"open_time": daily.open_time, "close": daily.close, "volume": daily.volume})
)
ok, problems = no_close.sanity_check()
print(f"open times only: sanity check {ok}, {len(problems)} problems, first: {problems[0]}")

# Back to pandas: the seven columns, times as UTC datetimes.
back = daily.to_pandas()
print(back.dtypes.to_dict())
assert vz.Ohlcv.from_pandas(back).close == daily.close
