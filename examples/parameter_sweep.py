"""A parameter sweep: a grid of two moving-average lengths over one symbol,
run serially and then across worker processes.

Only parameters and result figures cross a process boundary. No object of
`vuzad_core` or `_lib` pickles (a store, a cursor, an indicator or a backtest is
a handle to native state of the process that made it), and none needs to: each
worker loads the bars itself, once, in the pool's initializer, and keeps its
store in a module global; each task is a block of parameters (one fast length
with every slow length) and returns tuples of numbers. Sending the bars with
every task instead (as a data frame, say) costs more in pickling than the
backtests themselves.

    python examples/parameter_sweep.py [--bars N] [--fast 5:25] [--slow 30:121:5]
                                       [--workers N] [--start-method fork|spawn|forkserver]

Lengths are given as start:stop[:step], stop excluded, as in `range`.
"""
import argparse
import concurrent.futures
import datetime as dt
import math
import multiprocessing
import os
import random
import sys
import time
import zlib

import vuzad_core as vz
import _lib

STOCK = vz.Sym.from_dict({
    "id": "ACME", "ticker_id": "NYSE:ACME", "kind": "stock", "min_tick": 0.01, "min_qty": 1.0,
    "prefix": "NYSE", "currency": "USD", "base_currency": None, "ticker": "ACME", "country": "US",
    "price_scale": 100.0, "point_value": 1.0, "metadata": None,
})

# One run's figures: fast and slow length, net profit, closed trades, win rate
# and the per-bar Sharpe ratio.
Result = tuple[int, int, float, int, float, float]


def load_bars(symbol: str, count: int) -> vz.Ohlcv:
    """The daily bars of `symbol`, one per weekday. A real sweep reads a file
    or a database here; this one makes a random walk seeded by the symbol's
    name, the same in every process (unlike `hash`, which each interpreter
    salts)."""
    rng = random.Random(zlib.crc32(symbol.encode()))
    day = dt.datetime(2015, 1, 5, tzinfo=dt.timezone.utc)
    price = 50.0
    bars: list[vz.OhlcvBar] = []
    while len(bars) < count:
        if day.weekday() < 5:
            open_ = price
            drift = 0.0003 + 0.004 * math.sin(len(bars) / 90.0)
            price = round(price * math.exp(drift + rng.gauss(0.0, 0.015)), 2)
            bars.append(vz.OhlcvBar(day, day + dt.timedelta(days=1), open_, max(open_, price) + 0.05,
                                    min(open_, price) - 0.05, price, rng.uniform(1e5, 5e5)))
        day += dt.timedelta(days=1)
    ohlcv = vz.Ohlcv.from_bars(bars)
    ohlcv.timeframe = vz.Timeframe.Days(1)
    return ohlcv


# The process's own store, set by `load` in every worker (and in the parent
# for the serial run): the native objects stay in the process that made them.
store: vz.Ohlcv | None = None


def load(symbol: str, count: int) -> None:
    global store
    store = load_bars(symbol, count)


def sweep_block(fast: int, slows: list[int]) -> list[Result]:
    """Backtests SMA(fast) crossing SMA(slow) for each slow length: long on a
    cross above, flat on a cross below."""
    assert store is not None, "load() runs first"
    closes = store.close
    fast_sma = _lib.Incr_fn_sma_37499f(vz.Ctx(store)).collect(closes, fast)
    out: list[Result] = []
    for slow in slows:
        slow_sma = _lib.Incr_fn_sma_37499f(vz.Ctx(store)).collect(closes, slow)
        ups = _lib.Incr_fn_crossover_82ca90(vz.Ctx(store)).collect(fast_sma, slow_sma)
        downs = _lib.Incr_fn_crossunder_5c6bf2(vz.Ctx(store)).collect(fast_sma, slow_sma)
        signals = [vz.Signal.Long() if up else vz.Signal.EquityPct(0.0) if down else None
                   for up, down in zip(ups, downs)]
        bt = vz.Backtest(vz.Ctx(store, STOCK), initial_capital=10_000.0)
        bt.signal_list(signals)
        out.append((fast, slow, bt.net_profit, len(bt.closed_trades), bt.win_rate, bt.sharpe_ratio(0.0)))
    return out


def lengths(text: str) -> range:
    return range(*map(int, text.split(":")))


def main() -> None:
    parser = argparse.ArgumentParser(description="A grid of two SMA lengths, serially and across processes.")
    parser.add_argument("--symbol", default="ACME")
    parser.add_argument("--bars", type=int, default=2500)
    parser.add_argument("--fast", type=lengths, default=lengths("5:25"))
    parser.add_argument("--slow", type=lengths, default=lengths("30:121:5"))
    parser.add_argument("--workers", type=int, default=min(4, os.cpu_count() or 1))
    # fork starts a worker in about a millisecond, as a copy of this process
    # with the library already imported; spawn and forkserver start a new
    # interpreter that imports it again. The workers inherit nothing they use
    # (they load their own bars), so each method gives the same results.
    parser.add_argument("--start-method", choices=multiprocessing.get_all_start_methods(),
                        default="fork" if sys.platform == "linux" else None)
    args = parser.parse_args()
    blocks = [(fast, [slow for slow in args.slow if slow > fast]) for fast in args.fast]
    blocks = [(fast, slows) for fast, slows in blocks if slows]
    runs = sum(len(slows) for _, slows in blocks)
    print(f"{args.symbol}: {runs} runs of SMA(fast) x SMA(slow) over {args.bars} daily bars")

    began = time.perf_counter()
    load(args.symbol, args.bars)
    serial = [result for fast, slows in blocks for result in sweep_block(fast, slows)]
    serial_time = time.perf_counter() - began
    print(f"serial: {serial_time:.2f} s")

    began = time.perf_counter()
    method: str | None = args.start_method
    context = multiprocessing.get_context(method)
    with concurrent.futures.ProcessPoolExecutor(args.workers, mp_context=context, initializer=load,
                                                initargs=(args.symbol, args.bars)) as pool:
        futures = [pool.submit(sweep_block, fast, slows) for fast, slows in blocks]
        parallel = [result for future in futures for result in future.result()]
    parallel_time = time.perf_counter() - began
    print(f"{args.workers} worker processes ({context.get_start_method()}): {parallel_time:.2f} s, "
          f"loading included")
    # The same work in the same order: the same figures, bit for bit.
    assert repr(parallel) == repr(serial)

    print("best by net profit:")
    for fast, slow, profit, trades, win_rate, sharpe in sorted(serial, key=lambda r: -r[2])[:5]:
        print(f"  SMA({fast:2d}) x SMA({slow:3d}): net profit {profit:9.2f}, {trades:3d} closed trades, "
              f"{win_rate:6.1%} won, Sharpe {sharpe:.3f} per bar ({sharpe * math.sqrt(252):.2f} a year of 252 bars)")


if __name__ == "__main__":
    main()
