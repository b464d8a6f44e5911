"""Missing bars: what a gap in the data does to the averages, and two ways
around it.

An exchange export has no row for a minute without trades or during an
outage; putting it on a regular grid with `reindex` (or `resample`) leaves a
row of NaN there. The store keeps those NaN, and the averages follow their
rules on them: a simple average counts a NaN as 0 for `length` bars, and an
exponential or running average restarts after it from its seed, whose running
sum continues from where it was last used (the warm-up, at first), so the
first values after a gap can be far off the price. Drop the NaN rows before
loading, or forward-fill the prices and zero the volume (a flat bar at the
last close, on which nothing traded).
"""

from __future__ import annotations

import math
from collections.abc import Callable

import numpy as np
import pandas as pd

import vuzad_core as vz
import _lib

MINUTE = pd.Timedelta(minutes=1)

# Three days of one-minute bars of a pair that drifts up from about 41,950.
rng = np.random.default_rng(8)
grid = pd.date_range("2024-01-08", periods=3 * 24 * 60, freq="min", tz="UTC")
drift = np.linspace(41_950.0, 42_800.0, len(grid))
close = np.round(drift + np.cumsum(rng.normal(0.0, 4.0, len(grid))), 1)
open_ = np.concatenate([[close[0]], close[:-1]])
exported = pd.DataFrame(
    {
        "open": open_,
        "high": np.maximum(open_, close) + rng.uniform(0.0, 6.0, len(grid)),
        "low": np.minimum(open_, close) - rng.uniform(0.0, 6.0, len(grid)),
        "close": close,
        "volume": rng.uniform(0.5, 12.0, len(grid)),
    },
    index=grid,
)

# The export lacks one minute on the third day and, later that day, the 15
# minutes of an outage; reindexing onto the minute grid brings them back as
# rows of NaN.
single_at, outage_at, outage_bars = 3360, 4080, 15
single, outage = grid[single_at], grid[outage_at : outage_at + outage_bars]
exported = exported.drop(index=[single, *outage])
gapped = exported.reindex(grid)


def to_store(df: pd.DataFrame) -> vz.Ohlcv:
    """A store of one-minute bars from a frame indexed by UTC open times."""
    times = pd.DatetimeIndex(df.index)
    columns = pd.DataFrame(
        {
            "open_time": times,
            "close_time": times + MINUTE,
            **{name: df[name].to_numpy(float) for name in ("open", "high", "low", "close", "volume")},
        }
    )
    return vz.Ohlcv.from_pandas(columns, vz.Timeframe.from_duration(MINUTE))


def dropped(df: pd.DataFrame) -> pd.DataFrame:
    """The frame without its rows of NaN."""
    return df.dropna(subset=["close"])


def filled(df: pd.DataFrame) -> pd.DataFrame:
    """Each missing bar flat at the last close, with no volume."""
    out = df.copy()
    out["close"] = out["close"].ffill()
    for name in ("open", "high", "low"):
        out[name] = out[name].fillna(out["close"])
    out["volume"] = out["volume"].fillna(0.0)
    return out


AVERAGES: dict[str, Callable[[vz.Ohlcv], list[float]]] = {
    "EMA(20)": lambda ohlcv: _lib.Incr_fn_ema_c28ced(vz.Ctx(ohlcv)).collect(ohlcv.close, 20),
    "RMA(14)": lambda ohlcv: _lib.Incr_fn_rma_453938(vz.Ctx(ohlcv)).collect(ohlcv.close, 14),
    "SMA(20)": lambda ohlcv: _lib.Incr_fn_sma_37499f(vz.Ctx(ohlcv)).collect(ohlcv.close, 20),
}


def averages(df: pd.DataFrame) -> dict[str, pd.Series[float]]:
    """Each average of the frame's close, indexed by the frame's times."""
    ohlcv = to_store(df)
    return {name: pd.Series(average(ohlcv), index=df.index, dtype=float) for name, average in AVERAGES.items()}


# What the averages read without the gaps: the rows that were exported.
clean = averages(dropped(gapped))
on_gaps = averages(gapped)
print(
    f"{len(exported):,} one-minute bars exported; reindexed onto the minute grid: {len(gapped):,} rows, "
    f"{int(gapped['close'].isna().sum())} of them NaN"
)

for label, at, run in (("one missing minute", single_at, 1), ("a 15-minute outage", outage_at, outage_bars)):
    start, after = grid[at], grid[at + run]
    last_close = float(gapped["close"].iloc[at - 1])
    print(f"after {label} at {start:%Y-%m-%d %H:%M} (last close {last_close:,.1f}):")
    for name, values in on_gaps.items():
        # The bars from the first one after the gap, up to where the next gap could reach.
        off = (values - clean[name]).iloc[at + run : at + run + 400].abs()
        lasting = int((off > 1.0).cummin().sum())
        nans = int(values.iloc[at : at + run].isna().sum())
        print(
            f"  {name}: {values[after]:,.1f} on the next bar, {clean[name][after]:,.1f} without the gap; "
            f"NaN on {nans} of the missing bars; then off by up to {off.max():,.1f}, "
            f"by more than 1.0 for {lasting} bars"
        )

# The two ways around it, each against the averages without the gaps.
for label, fixed in (
    ("dropping the NaN rows", dropped(gapped)),
    ("forward-filling the prices and zeroing the volume", filled(gapped)),
):
    got = averages(fixed)
    worst = max(float((got[name] - clean[name]).dropna().abs().max()) for name in AVERAGES)
    nans = sum(int(got[name].iloc[20:].isna().sum()) for name in AVERAGES)
    print(
        f"{label}: {len(fixed):,} bars, no NaN after the warm-up: {nans == 0}, "
        f"the averages at most {worst:,.1f} from the values without the gaps"
    )
    assert nans == 0 and math.isfinite(worst)
