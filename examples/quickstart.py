"""A short tour: load bars, compute indicators, backtest a crossover strategy
and print its summary."""

import datetime as dt
import math
import random

import vuzad_core as vz
import _lib

# A seeded random walk of one-hour bars.
random.seed(7)
start = dt.datetime(2024, 1, 1, tzinfo=dt.timezone.utc)
hour = dt.timedelta(hours=1)
price = 100.0
bars: list[vz.OhlcvBar] = []
for i in range(500):
    open_ = price
    price = max(1.0, price * math.exp(random.gauss(0.0, 0.01)))
    bars.append(
        vz.OhlcvBar(
            start + i * hour,
            start + (i + 1) * hour,
            open_,
            max(open_, price) * 1.002,
            min(open_, price) * 0.998,
            price,
            random.uniform(10.0, 20.0),
        )
    )
ohlcv = vz.Ohlcv.from_bars(bars)
ohlcv.timeframe = vz.Timeframe.from_duration(hour)
print(f"{len(ohlcv)} bars of {ohlcv.timeframe}, sanity check: {ohlcv.sanity_check()[0]}")

# Indicators over all bars, each on its own copy of a fresh cursor.
ctx = vz.Ctx(ohlcv, vz.Sym.BTC_USD())
closes = ohlcv.close
fast = _lib.Incr_fn_ema_c28ced(ctx.copy()).collect(closes, 12)
slow = _lib.Incr_fn_sma_37499f(ctx.copy()).collect(closes, 26)
rsi = _lib.Incr_fn_rsi_d030be(ctx.copy()).collect(closes, 14)
print(f"last close {closes[-1]:.2f}, EMA(12) {fast[-1]:.2f}, SMA(26) {slow[-1]:.2f}, RSI(14) {rsi[-1]:.1f}")

# Long when the fast average crosses above the slow one, flat when it crosses below.
signals: list[vz.Signal | None] = [None]
for i in range(1, len(closes)):
    if fast[i - 1] <= slow[i - 1] and fast[i] > slow[i]:
        signals.append(vz.Signal.Long())
    elif fast[i - 1] >= slow[i - 1] and fast[i] < slow[i]:
        signals.append(vz.Signal.EquityPct(0.0))
    else:
        signals.append(None)

backtest = vz.Backtest(ctx, initial_capital=10_000.0)
backtest.signal_list(signals)
print(f"net profit {backtest.net_profit:.2f} over {len(backtest.closed_trades)} closed trades")
backtest.display()
