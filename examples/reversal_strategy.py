"""A long/short reversal strategy on a stock, with a fixed size and with a share
of the equity.

The instrument is built with `Sym.from_dict`, which needs all thirteen keys.
Its `min_tick` of 0.01 rounds every fill to cents (the built-in `Sym.BTC_USD()`
would round a stock's prices to whole dollars).

Signals: a crossing of the 20-bar over the 50-bar simple average goes long, a
crossing under goes short. `Signal.Size` is an order quantity added to the
position, not a target: reversing from long 100 to short 100 is Size(-200).
`Signal.EquityPct` is a target: the backtest orders the difference itself.
"""

import datetime as dt
import math
import random

import vuzad_core as vz
import _lib

STOCK = vz.Sym.from_dict(
    {
        "id": "ACME",
        "ticker_id": "NYSE:ACME",
        "kind": "stock",
        "min_tick": 0.01,
        "min_qty": 1.0,
        "prefix": "NYSE",
        "currency": "USD",
        "base_currency": None,
        "ticker": "ACME",
        "country": "US",
        "price_scale": 100.0,
        "point_value": 1.0,
        "metadata": None,
    }
)

# Two years of synthetic daily bars with a few trends.
rng = random.Random(21)
start = dt.datetime(2022, 1, 3, tzinfo=dt.timezone.utc)
day = dt.timedelta(days=1)
price = 40.0
bars: list[vz.OhlcvBar] = []
for i in range(500):
    open_ = price
    drift = 0.002 * math.sin(i / 40.0)
    price = round(price * math.exp(drift + rng.gauss(0.0, 0.012)), 2)
    bars.append(
        vz.OhlcvBar(
            start + i * day,
            start + (i + 1) * day,
            open_,
            max(open_, price) + 0.1,
            min(open_, price) - 0.1,
            price,
            rng.uniform(1e5, 5e5),
        )
    )
ohlcv = vz.Ohlcv.from_bars(bars)
ohlcv.timeframe = vz.Timeframe.Days(1)


def crossings(ctx: vz.Ctx) -> list[int]:
    """+1 on a bar where SMA(20) crosses above SMA(50), -1 where it crosses
    below, 0 elsewhere; each indicator on its own copy of the fresh cursor."""
    closes = ohlcv.close
    fast = _lib.Incr_fn_sma_37499f(ctx.copy()).collect(closes, 20)
    slow = _lib.Incr_fn_sma_37499f(ctx.copy()).collect(closes, 50)
    up = _lib.Incr_fn_crossover_82ca90(ctx.copy()).collect(fast, slow)
    down = _lib.Incr_fn_crossunder_5c6bf2(ctx.copy()).collect(fast, slow)
    return [1 if u else -1 if d else 0 for u, d in zip(up, down)]


def report(title: str, bt: vz.Backtest) -> None:
    sides = "".join("L" if t.size > 0 else "S" for t in bt.closed_trades)
    print(
        f"{title}: net profit {bt.net_profit:9.2f}, {len(bt.closed_trades)} closed trades ({sides}), "
        f"position {bt.position_size:g}"
    )


# Fixed size, driven bar by bar: the order is the target minus the position.
ctx = vz.Ctx(ohlcv, STOCK)
cross = crossings(ctx)
bt = vz.Backtest(ctx, initial_capital=10_000.0)
for index in ctx:  # one cursor step per bar
    bt.on_bar_open()  # fills the orders of the bar before at this open
    if cross[index]:
        bt.signal(vz.Signal.Size(100 * cross[index] - bt.position_size))
    bt.on_bar_close()
report("fixed 100 shares", bt)
entry = bt.closed_trades[0].entry
print(
    f"  first entry: ordered on bar {entry.order_bar_index}, filled on bar {entry.fill_bar_index} "
    f"at its open, {entry.price:.2f}"
)

# The same signals as plain +-100 orders: each opposite order only closes the
# open trade, so this strategy only ever holds the side of its first signal.
ctx = vz.Ctx(ohlcv, STOCK)
naive = vz.Backtest(ctx, initial_capital=10_000.0)
naive.signal_list([vz.Signal.Size(100 * c) if c else None for c in cross])
report("Size(+-100) as if a target", naive)

# A share of the equity, in one call: one optional signal per bar. The size is
# the equity over the signal bar's close, filled at the next open, so
# EquityPct(1.0) can buy a little more or less than the cash; quantities are
# kept to six decimals, whole shares or not.
ctx = vz.Ctx(ohlcv, STOCK)
half = vz.Backtest(ctx, initial_capital=10_000.0)
half.signal_list([vz.Signal.EquityPct(0.5 * c) if c else None for c in cross])
report("half the equity", half)

ctx = vz.Ctx(ohlcv, STOCK)
full = vz.Backtest(ctx, initial_capital=10_000.0)
full.signal_list([vz.Signal.Long() if c > 0 else vz.Signal.Short() if c < 0 else None for c in cross])
report("all of it (Long/Short)", full)
first = full.closed_trades[0]
print(
    f"  first trade: {first.size:.6f} shares at {first.entry.price:.2f} "
    f"(equity 10000 / signal close {ohlcv.close[first.entry.order_bar_index]:.2f})"
)
