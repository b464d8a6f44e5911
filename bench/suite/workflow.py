"""One script as a user writes it, end to end, on the data set's frame: load
the frame, collect five indicators (sma, ema, rsi, bollinger, atr), turn a
crossover of the two averages into signals in Python (a dict of the crossing
bars for `signal_dict`, and a list of one element per bar for `signal_list`),
run the backtest and read its summary metrics; beside vectorbt doing the same
from the same frame (its first call excluded), and backtesting.py on the slow
size.

Every result is kept alive until the script ends, and the cycle collector
runs as in any script: the figures include what that costs, which the other
groups leave out."""

import gc
import time
import warnings

import vuzad_core as vc
import _lib

from .measure import Row, ratio

CASH = 1_000_000.0
FAST, SLOW = 10, 50
SMA = _lib.Incr_fn_sma_37499f
EMA = _lib.Incr_fn_ema_c28ced
RSI = _lib.Incr_fn_rsi_d030be
BOLLINGER = _lib.Incr_fn_bollinger_bands_32acba
ATR = _lib.Incr_fn_atr_ffd7a8
CROSSOVER = _lib.Incr_fn_crossover_82ca90
CROSSUNDER = _lib.Incr_fn_crossunder_5c6bf2
STAGES = ["load", "indicators", "signals", "backtest", "metrics"]


class Stages:
    """Seconds per stage of one run, in order."""

    def __init__(self):
        self.seconds = {}
        self.start = time.perf_counter()

    def done(self, stage):
        now = time.perf_counter()
        self.seconds[stage] = self.seconds.get(stage, 0.0) + now - self.start
        self.start = now

    @property
    def total(self):
        return sum(self.seconds.values())

    def shares(self):
        total = self.total
        return ", ".join(
            f"{stage} {self.seconds[stage] * 1e3:.0f} ms ({100.0 * self.seconds[stage] / total:.0f}%)"
            for stage in self.seconds
        )


def dict_signals(up, down):
    signals = {}
    for i, (u, d) in enumerate(zip(up, down)):
        if u:
            signals[i] = vc.Signal.Long()
        elif d:
            signals[i] = vc.Signal.Short()
    return signals


def list_signals(up, down):
    return [vc.Signal.Long() if u else vc.Signal.Short() if d else None for u, d in zip(up, down)]


def ours(frame, form, close_from_frame=False):
    """This library's script; `form` is "dict" or "list". The averages read
    the store's close column, or with `close_from_frame` the frame's."""
    s = Stages()
    store = vc.Ohlcv.from_pandas(frame)
    ctx = vc.Ctx(store)
    s.done("load")
    close = frame["close"] if close_from_frame else store.close
    slow = SMA(ctx.copy()).collect(close, SLOW)
    fast = EMA(ctx.copy()).collect(close, FAST)
    rsi = RSI(ctx.copy()).collect(close, 14)
    bands = BOLLINGER(ctx.copy()).collect(close, 20, 2.0)
    atr = ATR(ctx.copy()).collect(14)
    up = CROSSOVER(ctx.copy()).collect(fast, slow)
    down = CROSSUNDER(ctx.copy()).collect(fast, slow)
    s.done("indicators")
    signals = dict_signals(up, down) if form == "dict" else list_signals(up, down)
    s.done("signals")
    bt = vc.Backtest(ctx.copy(), initial_capital=CASH)
    if form == "dict":
        bt.signal_dict(signals)
    else:
        bt.signal_list(signals)
    s.done("backtest")
    metrics = {
        "net_profit": bt.net_profit,
        "net_profit_pct": bt.net_profit_pct,
        "win_rate": bt.win_rate,
        "profit_factor": bt.profit_factor,
        "avg_trade": bt.avg_trade,
        "sharpe": bt.sharpe_ratio(0.0),
        "sortino": bt.sortino_ratio(0.0),
        "trades": len(bt.closed_trades),
    }
    s.done("metrics")
    kept = (store, close, slow, fast, rsi, bands, atr, up, down, signals, bt, metrics)
    return s, kept, sum(1 for u in up if u)


def vectorbt(vbt, frame):
    s = Stages()
    close, high, low = frame["close"], frame["high"], frame["low"]
    s.done("load")
    slow = vbt.MA.run(close, SLOW)
    fast = vbt.MA.run(close, FAST, ewm=True)
    rsi = vbt.RSI.run(close, 14)
    bands = vbt.BBANDS.run(close, 20, alpha=2.0)
    atr = vbt.ATR.run(high, low, close, 14, ewm=True)
    s.done("indicators")
    up, down = fast.ma_crossed_above(slow), fast.ma_crossed_below(slow)
    s.done("signals")
    pf = vbt.Portfolio.from_signals(close, entries=up, short_entries=down, init_cash=CASH, freq="1min")
    s.done("backtest")
    stats = pf.stats()
    s.done("metrics")
    kept = (close, slow, fast, rsi, bands, atr, up, down, pf, stats)
    return s, kept, int(up.to_numpy().sum())


def backtesting_py(lib, frame):
    import pandas as pd
    from backtesting.lib import crossover

    s = Stages()
    data = pd.DataFrame(
        {
            "Open": frame["open"].to_numpy(),
            "High": frame["high"].to_numpy(),
            "Low": frame["low"].to_numpy(),
            "Close": frame["close"].to_numpy(),
            "Volume": frame["volume"].to_numpy(),
        },
        index=pd.DatetimeIndex(frame["open_time"]).tz_localize(None),
    )
    s.done("load")

    def sma(x, n):
        return pd.Series(x).rolling(n).mean()

    def ema(x, n):
        return pd.Series(x).ewm(span=n, adjust=False).mean()

    class Crossover(lib.Strategy):
        def init(self):
            close = self.data.Close
            self.slow = self.I(sma, close, SLOW)
            self.fast = self.I(ema, close, FAST)
            delta = pd.Series(close).diff()
            self.I(
                lambda: (
                    100 - 100 / (1 + delta.clip(lower=0).rolling(14).mean() / -delta.clip(upper=0).rolling(14).mean())
                )
            )
            mean, sd = pd.Series(close).rolling(20).mean(), pd.Series(close).rolling(20).std()
            self.I(lambda: (mean + 2 * sd, mean - 2 * sd))
            true_range = pd.concat(
                [
                    pd.Series(self.data.High) - pd.Series(self.data.Low),
                    (pd.Series(self.data.High) - pd.Series(close).shift()).abs(),
                    (pd.Series(self.data.Low) - pd.Series(close).shift()).abs(),
                ],
                axis=1,
            ).max(axis=1)
            self.I(lambda: true_range.ewm(alpha=1 / 14, adjust=False).mean())

        def next(self):
            if crossover(self.fast, self.slow):
                self.buy()
            elif crossover(self.slow, self.fast):
                self.sell()

    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        stats = lib.Backtest(data, Crossover, cash=CASH, exclusive_orders=True, finalize_trades=True).run()
    # Indicators, signals and the backtest run in one call, with its stats.
    s.done("backtest")
    kept = (data, stats)
    return s, kept, None


def best_run(repeat, run):
    """The run with the least total of `repeat` runs (freed in between, the
    collector running as in a script): its stages, and what it returned."""
    best = None
    for _ in range(max(1, repeat)):
        gc.collect()
        stages, kept, crossings = run()
        if best is None or stages.total < best[0].total:
            best = (stages, crossings)
        del kept
    return best


def run(bench):
    m = bench.market
    repeat = bench.slow_repeat
    rows, up_crossings = {}, {}
    for form, call in (("dict", "signal_dict"), ("list", "signal_list")):
        stages, crossings = best_run(repeat, lambda: ours(m.frame, form))
        row = rows[form] = bench.add(
            Row(f"workflow, {call}", m.n, stages.total, peer="vectorbt: MA, RSI, BBANDS, ATR, from_signals, stats")
        )
        row.notes.append(stages.shares())
        up_crossings[form] = crossings
    stages, _ = best_run(repeat, lambda: ours(m.frame, "list", close_from_frame=True))
    row = bench.add(
        Row(
            "  ... the close Series of the frame",
            m.n,
            stages.total,
            peer="vectorbt: MA, RSI, BBANDS, ATR, from_signals, stats",
        )
    )
    row.notes.append(
        "the averages read df['close'] (a float64 Series, read in one pass) instead of the "
        f"store's close list; {stages.shares()}"
    )
    rows["series"] = row
    vbt = bench.peers.get("vectorbt")
    if vbt is None:
        for row in rows.values():
            row.peer_missing = "not installed"
    else:
        start = time.perf_counter()
        vectorbt(vbt, m.frame.head(1_000))
        first = time.perf_counter() - start
        stages, crossings = best_run(repeat, lambda: vectorbt(vbt, m.frame))
        for row in rows.values():
            row.peer_value = stages.total
        rows["list"].notes.append(
            f"vectorbt: {stages.shares()}; its first call ({first:.1f} s, on 1,000 bars) is excluded"
        )
        if crossings != up_crossings["list"]:
            rows["list"].notes.append(f"crossings up: ours {up_crossings['list']:,}, vectorbt {crossings:,}")
    for form in ("dict", "list"):
        bench.goal(
            f"workflow with signal_{form}: at most 1.5x vectorbt's", ratio(rows[form].ours, rows[form].peer_value), 1.5
        )
    faster = min(("dict", "list"), key=lambda form: rows[form].ours)
    rows["list"].notes.append(
        f"signal_{faster} is the faster form by {abs(rows['dict'].ours - rows['list'].ours) * 1e3:.0f} ms"
    )

    slow = m.head(m.slow_n)
    stages, _ = best_run(repeat, lambda: ours(slow.frame, "list"))
    row = bench.add(
        Row("workflow, signal_list", slow.n, stages.total, peer="backtesting.py: its frame, Backtest.run()")
    )
    row.notes.append(stages.shares())
    lib = bench.peers.get("backtesting.py")
    if lib is None:
        row.peer_missing = "not installed"
        return
    theirs, _ = best_run(repeat, lambda: backtesting_py(lib, slow.frame))
    row.peer_value = theirs.total
    row.notes.append(f"backtesting.py: {theirs.shares()}; its indicators, signals and stats run inside run()")
