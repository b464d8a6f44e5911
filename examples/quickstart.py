"""A short tour: bars, a timeframe and their text forms."""
import datetime as dt

import vuzad_core as vz

start = dt.datetime(2024, 1, 1, tzinfo=dt.timezone.utc)
step = dt.timedelta(minutes=1)
bars = [
    vz.OhlcvBar(start + i * step, start + (i + 1) * step, 100 + i, 101 + i, 99 + i, 100.5 + i, 10.0)
    for i in range(5)
]
merged = bars[0]
for bar in bars[1:]:
    merged = merged.merge(bar)

print("timeframe:", vz.Timeframe.from_duration(step), repr(vz.Timeframe.from_str("5m")))
print("first bar:", bars[0])
print("merged:   ", merged)
