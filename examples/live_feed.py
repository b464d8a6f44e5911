"""Several indicators on one cursor, bar by bar, as a live feed delivers bars.

Every indicator built on a `Ctx` shares its cursor. `next(...)` evaluates the
bar under the cursor and never moves it, so each new bar is: push it into the
store, step the cursor once, then call `next` on every indicator for that bar.
"""

import datetime as dt
import math
import random
from collections.abc import Iterator

import vuzad_core as vz
import _lib


def feed(count: int, seed: int = 3) -> Iterator[vz.OhlcvBar]:
    """Synthetic one-minute bars, one at a time."""
    rng = random.Random(seed)
    start = dt.datetime(2024, 3, 1, 14, 30, tzinfo=dt.timezone.utc)
    minute = dt.timedelta(minutes=1)
    price = 250.0
    for i in range(count):
        open_ = price
        price *= math.exp(rng.gauss(0.0, 0.002))
        yield vz.OhlcvBar(
            start + i * minute,
            start + (i + 1) * minute,
            open_,
            max(open_, price) + 0.05,
            min(open_, price) - 0.05,
            price,
            rng.uniform(500.0, 1500.0),
        )


store = vz.Ohlcv()  # starts empty; the cursor reads the bar count afresh at every step
ctx = vz.Ctx(store)
sma = _lib.Incr_fn_sma_37499f(ctx)
rsi = _lib.Incr_fn_rsi_d030be(ctx)
bands = _lib.Incr_fn_bollinger_bands_32acba(ctx)
atr = _lib.Incr_fn_atr_ffd7a8(ctx)  # reads the bar itself: no source input

rows: list[tuple[float, float, tuple[float, float], float]] = []
for bar in feed(60):
    store.push(bar)
    ctx.next()  # one step for all four indicators
    row = (sma.next(bar.close, 20), rsi.next(bar.close, 14), bands.next(bar.close, 20, 2.0), atr.next(14))
    rows.append(row)
    if ctx.bar_index >= 19 and ctx.bar_index % 10 == 9:
        (mean, strength, (upper, lower), true_range) = row
        print(
            f"bar {ctx.bar_index:2d} close {bar.close:7.2f}  SMA(20) {mean:7.2f}  RSI(14) {strength:5.1f}  "
            f"bands {lower:7.2f}..{upper:7.2f}  ATR(14) {true_range:.3f}"
        )

# The same values in one pass: `collect` steps a fresh cursor itself and reads
# each list input at absolute bar indices (bar i takes element i).
replay = vz.Ctx(store)
closes = store.close
collected = _lib.Incr_fn_sma_37499f(replay).collect(closes, 20)
same = all(a == b or (math.isnan(a) and math.isnan(b)) for a, b in zip(collected, (r[0] for r in rows)))
print("collect gives the bar-by-bar values:", same)

# A second `collect` on a cursor that already stands on the last bar has
# nothing left to evaluate.
print("again on the live cursor:", sma.collect(closes, 20))
