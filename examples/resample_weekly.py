"""Resample daily bars to weekly ones and compute an indicator on them.

`resample(timeframe, align_utc=True)` groups bars by UTC calendar period
(weeks start on Monday); with `align_utc=False` a group spans the timeframe's
duration from the open time of its first bar. Each group merges into one bar:
the first open, the highest high, the lowest low, the last close and the
summed volume. The source store is not changed.
"""

import datetime as dt
import math
import random

import vuzad_core as vz
import _lib

# Twelve weeks of synthetic daily bars, weekdays only, starting on a Wednesday.
rng = random.Random(8)
start = dt.datetime(2024, 1, 3, tzinfo=dt.timezone.utc)
price, day = 100.0, start
bars: list[vz.OhlcvBar] = []
while len(bars) < 60:
    if day.weekday() < 5:
        open_ = price
        price *= math.exp(rng.gauss(0.0, 0.01))
        bars.append(
            vz.OhlcvBar(
                day,
                day + dt.timedelta(days=1),
                open_,
                max(open_, price) * 1.005,
                min(open_, price) * 0.995,
                price,
                rng.uniform(1e4, 2e4),
            )
        )
    day += dt.timedelta(days=1)
daily = vz.Ohlcv.from_bars(bars)
daily.timeframe = vz.Timeframe.Days(1)

weekly = daily.resample(vz.Timeframe.Weeks(1), True)
print(f"{len(daily)} daily bars -> {len(weekly)} weekly bars of {weekly.timeframe}")
for bar in weekly.bars[:3]:
    print(
        f"  week of {bar.open_time:%a %Y-%m-%d}: open {bar.open:.2f} high {bar.high:.2f} "
        f"low {bar.low:.2f} close {bar.close:.2f} volume {bar.volume:,.0f}, closes {bar.close_time:%a %m-%d}"
    )

# The first week holds Wednesday to Friday only; its open time is still the Monday.
first_week, first_day = weekly.bars[0], daily.bars[0]
assert first_week.open == first_day.open and first_week.open_time == dt.datetime(2024, 1, 1, tzinfo=dt.timezone.utc)

# Not aligned: seven-day groups from the first bar's Wednesday.
rolling = daily.resample(vz.Timeframe.Weeks(1), False)
print(f"not aligned: first group opens {rolling.bars[0].open_time:%a %Y-%m-%d}")

# A 4-week average of the weekly closes on a cursor over the weekly store.
ctx = vz.Ctx(weekly)
sma = _lib.Incr_fn_sma_37499f(ctx).collect(weekly.close, 4)
print("4-week SMA:", [round(v, 2) for v in sma[-4:]])
print("sanity check of the weekly store:", weekly.sanity_check()[0])
