"""A backtest over the same signals: `Backtest.signal_list` against vectorbt's
`Portfolio.from_signals` (its compile time excluded and reported apart) and
against backtesting.py on the slow size; also the other drivers.

The strategy: at each crossing of two moving averages, reverse to one
contract long or short, filled at the next bar's open, no fees. All three
libraries value the position at each bar's close, so their equity curves
must agree."""

import time
import warnings

import numpy as np
import pandas as pd

import vuzad_core as vc

from .data import signal_list
from .measure import Agreement, Row, agree, best_of, ratio

CASH = 1_000_000.0
COMPILE_BARS = 1_000


def next_bar(flags):
    """The flags moved one bar later: vectorbt fills at the price of the bar
    it is given a signal on, so a fill at the next open is a signal one bar
    later at that bar's open."""
    return np.concatenate(([False], flags[:-1]))


def ours_setup(market):
    def setup():
        return (vc.Backtest(vc.Ctx(market.store), initial_capital=CASH),)

    return setup


def ours_run(signals):
    def run(bt):
        bt.signal_list(signals)
        return bt

    return run


def trades_agree(curve, ours_count, theirs_count, what):
    if ours_count == theirs_count:
        return curve
    return Agreement(False, curve.max_diff, f"{curve.detail}; {what}: {ours_count:,} against {theirs_count:,}")


def run_vectorbt(bench, market):
    signals = signal_list(market.up, market.down)
    ours, ours_bt = best_of(bench.repeat, ours_run(signals), ours_setup(market))
    floor, floor_key = signal_scan_floor(bench, signals)
    row = bench.add(
        Row(
            "Backtest.signal_list (crossover)",
            market.n,
            ours,
            floor=floor,
            floor_key=floor_key,
            peer="vectorbt Portfolio.from_signals",
        )
    )
    bench.goal("Backtest.signal_list (crossover): at most 40 ns per bar", ours / market.n * 1e9, 40.0, unit="ns/bar")
    list_floor, list_key = bench.list_floor(market.close)
    ours_list, equity = best_of(bench.repeat, lambda bt: ours_run(signals)(bt).equity_list, ours_setup(market))
    row_list = bench.add(
        Row(
            "  ... + equity_list",
            market.n,
            ours_list,
            floor=list_floor,
            floor_key=list_key,
            peer="vectorbt from_signals + value().tolist()",
        )
    )
    vbt = bench.peers.get("vectorbt")
    if vbt is None:
        row.peer_missing = row_list.peer_missing = "not installed"
        bench.goal("Backtest.signal_list: faster than vectorbt from_signals", None, 1.0, below=True)
        return
    opens = market.frame["open"].to_numpy()
    entries, short_entries = next_bar(market.up), next_bar(market.down)

    def from_signals(count=None):
        cut = slice(None, count)
        return vbt.Portfolio.from_signals(
            market.close[cut],
            entries=entries[cut],
            short_entries=short_entries[cut],
            price=opens[cut],
            size=1.0,
            size_type="amount",
            init_cash=CASH,
            fees=0.0,
            freq="1min",
        )

    start = time.perf_counter()
    from_signals(COMPILE_BARS)
    compile_seconds = time.perf_counter() - start
    bench.add(
        Row(
            "  vectorbt compile, first call",
            COMPILE_BARS,
            None,
            peer="vectorbt from_signals, first call",
            peer_value=compile_seconds,
        )
    )
    row.peer_value, pf = best_of(bench.repeat, from_signals)
    bench.goal("Backtest.signal_list: faster than vectorbt from_signals", ratio(ours, row.peer_value), 1.0, below=True)
    value = pf.value()
    curve = agree(ours_bt.equity_list, value.to_numpy())
    row.check = trades_agree(
        curve, len(ours_bt.closed_trades) + len(ours_bt.open_trades), int(pf.trades.count()), "trades (closed and open)"
    )
    row.notes.append(
        f"equity at every close; vectorbt's first call ({compile_seconds:.1f} s in this run: "
        "compiling, or loading its on-disk compile cache) is excluded"
    )
    row_list.peer_value, their_equity = best_of(bench.repeat, lambda: from_signals().value().tolist())
    row_list.check = agree(equity, their_equity)


def run_backtesting_py(bench, market):
    signals = signal_list(market.up, market.down)
    # As many runs as the peer gets, so that neither side has more chances at its best.
    ours, bt = best_of(bench.slow_repeat, ours_run(signals), ours_setup(market))
    row = bench.add(Row("Backtest.signal_list (crossover)", market.n, ours, peer="backtesting.py Backtest.run()"))
    row.floor, row.floor_key = signal_scan_floor(bench, signals)
    lib = bench.peers.get("backtesting.py")
    if lib is None:
        row.peer_missing = "not installed"
        return
    frame = pd.DataFrame(
        {
            "Open": market.frame["open"].to_numpy(),
            "High": market.frame["high"].to_numpy(),
            "Low": market.frame["low"].to_numpy(),
            "Close": market.close,
            "Volume": market.frame["volume"].to_numpy(),
        },
        index=pd.DatetimeIndex(market.frame["open_time"]).tz_localize(None),
    )
    up, down = market.up, market.down

    class Crossover(lib.Strategy):
        def init(self):
            pass

        def next(self):
            # With exclusive orders each order first closes the position:
            # one contract is a reversal.
            i = len(self.data) - 1
            if up[i]:
                self.buy(size=1)
            elif down[i]:
                self.sell(size=1)

    def run():
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            return lib.Backtest(frame, Crossover, cash=CASH, exclusive_orders=True).run()

    row.peer_value, stats = best_of(bench.slow_repeat, run)
    curve = agree(bt.equity_list, stats["_equity_curve"]["Equity"].to_numpy())
    row.check = trades_agree(curve, len(bt.closed_trades), int(stats["# Trades"]), "closed trades")
    row.notes.append(
        "backtesting.py calls the strategy's next() from Python on every bar and computes its statistics in run()"
    )


def signal_scan_floor(bench, signals):
    floor, _ = best_of(bench.repeat, lambda: signals.count(None))
    return floor, bench.floor_key("one pass over the list of signals (list.count(None))")


def run_drivers(bench, market):
    """This library's other drivers over the same bars."""
    n = market.n
    none = [None] * n
    ours, _ = best_of(bench.repeat, ours_run(none), ours_setup(market))
    floor = signal_scan_floor(bench, none)
    bench.add(Row("Backtest.signal_list, no signals", n, ours, floor=floor[0], floor_key=floor[1]))
    signals = signal_list(market.up, market.down)
    by_bar = {i: s for i, s in enumerate(signals) if s is not None}

    def run_dict(bt):
        bt.signal_dict(by_bar)
        return bt

    ours, bt = best_of(bench.repeat, run_dict, ours_setup(market))
    dict_floor, _ = best_of(bench.repeat, lambda: list(by_bar.items()))
    row = bench.add(
        Row(
            "Backtest.signal_dict (crossover)",
            n,
            ours,
            floor=dict_floor,
            floor_key=bench.floor_key("one pass over the signal dict (list(d.items()))"),
        )
    )
    reference = vc.Backtest(vc.Ctx(market.store), initial_capital=CASH)
    reference.signal_list(signals)
    row.check = agree(bt.equity_list, reference.equity_list, rtol=0.0, atol=0.0)
    row.notes.append("equity equal to signal_list's on the same signals")

    def run_skip(bt):
        bt.skip(vc.CtxSkip.end())
        return bt

    ours, _ = best_of(bench.repeat, run_skip, ours_setup(market))
    bench.add(Row("Backtest.skip(CtxSkip.end())", n, ours))


def run(bench):
    market = bench.market
    run_vectorbt(bench, market)
    run_backtesting_py(bench, market.head(market.slow_n))
    run_drivers(bench, market)
