"""A parameter sweep: a grid of two moving-average lengths over several
symbols, run serially, across a process pool and, with --dask, on a Dask
cluster of worker processes.

Only parameters and result figures cross a process boundary. No object of
`vuzad_core` or `_lib` pickles (a store, a cursor, an indicator or a backtest is
a handle to native state of the process that made it), and none needs to: each
worker loads the bars of the symbols itself, once (in the pool's initializer;
on Dask by `client.run` on every worker), and keeps the stores in a module
global; each task is a block of (symbol, parameters), one fast length with
every slow length on one symbol, and returns tuples of numbers. Sending the
bars with every task instead (as a data frame, say) costs more in pickling than
the backtests themselves.

    python examples/parameter_sweep.py [--symbols ACME,BOLT,...] [--bars N] [--fast 5:25] [--slow 30:121:5]
                                       [--workers N] [--start-method fork|spawn|forkserver]
                                       [--dask] [--scheduler ADDRESS]

Lengths are given as start:stop[:step], stop excluded, as in `range`. --dask
also runs the sweep on a `LocalCluster` of --workers processes with one thread
each, or on the running cluster whose scheduler is at --scheduler.
"""

import argparse
import concurrent.futures
import datetime as dt
import importlib
import logging
import math
import multiprocessing
import os
import random
import sys
import time
import zlib
from typing import Any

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

# One run's figures: symbol, fast and slow length, net profit, closed trades,
# win rate and the per-bar Sharpe ratio.
Result = tuple[str, int, int, float, int, float, float]
# A task: one fast length with its slow lengths, on one symbol.
Block = tuple[str, int, list[int]]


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
            bars.append(
                vz.OhlcvBar(
                    day,
                    day + dt.timedelta(days=1),
                    open_,
                    max(open_, price) + 0.05,
                    min(open_, price) - 0.05,
                    price,
                    rng.uniform(1e5, 5e5),
                )
            )
        day += dt.timedelta(days=1)
    ohlcv = vz.Ohlcv.from_bars(bars)
    ohlcv.timeframe = vz.Timeframe.Days(1)
    return ohlcv


# The process's own stores by symbol, set by `load` in every worker (and in
# the parent for the serial run): the native objects stay in the process that
# made them.
stores: dict[str, vz.Ohlcv] = {}


def load(symbols: list[str], count: int) -> None:
    stores.clear()
    for symbol in symbols:
        stores[symbol] = load_bars(symbol, count)


def sweep_block(symbol: str, fast: int, slows: list[int]) -> list[Result]:
    """Backtests SMA(fast) crossing SMA(slow) on `symbol` for each slow
    length: long on a cross above, flat on a cross below."""
    store = stores[symbol]
    closes = store.close
    fast_sma = _lib.Incr_fn_sma_37499f(vz.Ctx(store)).collect(closes, fast)
    out: list[Result] = []
    for slow in slows:
        slow_sma = _lib.Incr_fn_sma_37499f(vz.Ctx(store)).collect(closes, slow)
        ups = _lib.Incr_fn_crossover_82ca90(vz.Ctx(store)).collect(fast_sma, slow_sma)
        downs = _lib.Incr_fn_crossunder_5c6bf2(vz.Ctx(store)).collect(fast_sma, slow_sma)
        signals = [
            vz.Signal.Long() if up else vz.Signal.EquityPct(0.0) if down else None for up, down in zip(ups, downs)
        ]
        bt = vz.Backtest(vz.Ctx(store, STOCK), initial_capital=10_000.0)
        bt.signal_list(signals)
        out.append((symbol, fast, slow, bt.net_profit, len(bt.closed_trades), bt.win_rate, bt.sharpe_ratio(0.0)))
    return out


def lengths(text: str) -> range:
    return range(*map(int, text.split(":")))


def on_dask(args: argparse.Namespace, blocks: list[Block]) -> list[Result]:
    """The sweep on Dask: a `LocalCluster` of worker processes with one thread
    each (every call holds the interpreter lock, so threads of one process
    would take turns), or the cluster of --scheduler. Prints the times and
    returns the figures."""
    # dask ships few types, so it is used through Any here.
    dask: Any = importlib.import_module("dask")
    distributed: Any = importlib.import_module("dask.distributed")
    # Dask pickles the functions of the script that runs as __main__ by value,
    # globals and all, so a store that `load` keeps would not reach the tasks;
    # this module under its own name is pickled by reference, and each worker
    # imports it once and keeps its globals between tasks.
    work: Any = importlib.import_module("parameter_sweep")

    began = time.perf_counter()
    cluster: Any = None
    if args.scheduler:
        client: Any = distributed.Client(args.scheduler)
        cluster_text = f"cluster at {args.scheduler}"
        # The workers of a real cluster have the library installed but not this script.
        client.upload_file(work.__file__)
    else:
        # A worker's sampling profiler holds the frames of its task thread and
        # so can free a task's cursor or backtest on its own thread, which the
        # library refuses (objects are bound to the thread that made them, and
        # a foreign drop is reported and leaks the object); the workers get
        # this setting from the cluster when they start. Loopback only and no
        # dashboard. The cluster's own log is silenced: a worker that closes
        # while its heartbeat is in flight logs the closed connection as an
        # error, and a task's own error reaches the client as its exception.
        dask.config.set({"distributed.worker.profile.enabled": False})
        cluster = distributed.LocalCluster(
            n_workers=args.workers,
            threads_per_worker=1,
            processes=True,
            host="127.0.0.1",
            dashboard_address=None,
            silence_logs=logging.CRITICAL,
        )
        client = distributed.Client(cluster)
        cluster_text = f"{args.workers} worker processes of 1 thread"
    started = time.perf_counter() - began

    def sweep(tasks: list[Block]) -> tuple[list[Result], float]:
        """The figures of the tasks and the seconds they took; one `gather`
        for all, since each `Future.result()` would be a round trip."""
        began = time.perf_counter()
        symbols, fasts, slows = zip(*tasks)
        gathered: list[list[Result]] = client.gather(client.map(work.sweep_block, symbols, fasts, slows, pure=False))
        return [result for block in gathered for result in block], time.perf_counter() - began

    try:
        began = time.perf_counter()
        client.run(work.load, args.symbols, args.bars)
        loaded = time.perf_counter() - began
        results, elapsed = sweep(blocks)
        # The same grid with one run per task: the scheduler's share of each task.
        single = [(symbol, fast, [slow]) for symbol, fast, slows in blocks for slow in slows]
        singles, single_elapsed = sweep(single)
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    assert repr(singles) == repr(results)
    print(
        f"Dask, {cluster_text}: {loaded + elapsed:.2f} s, loading included ({len(blocks)} tasks; "
        f"cluster start {started:.2f} s); one run per task: {single_elapsed:.2f} s ({len(single)} tasks)"
    )
    return results


def main() -> None:
    parser = argparse.ArgumentParser(
        description="A grid of two SMA lengths over several symbols, serially and across processes."
    )
    parser.add_argument("--symbols", type=lambda text: text.split(","), default=["ACME", "BOLT", "CRUX", "DUNE"])
    parser.add_argument("--bars", type=int, default=2500)
    parser.add_argument("--fast", type=lengths, default=lengths("5:25"))
    parser.add_argument("--slow", type=lengths, default=lengths("30:121:5"))
    parser.add_argument("--workers", type=int, default=min(4, os.cpu_count() or 1))
    # fork starts a worker in about a millisecond, as a copy of this process
    # with the library already imported; spawn and forkserver start a new
    # interpreter that imports it again. The workers inherit nothing they use
    # (they load their own bars), so each method gives the same results.
    parser.add_argument(
        "--start-method",
        choices=multiprocessing.get_all_start_methods(),
        default="fork" if sys.platform == "linux" else None,
    )
    parser.add_argument("--dask", action="store_true")
    parser.add_argument("--scheduler", default=None)
    args = parser.parse_args()
    grid = [(fast, [slow for slow in args.slow if slow > fast]) for fast in args.fast]
    blocks: list[Block] = [(symbol, fast, slows) for symbol in args.symbols for fast, slows in grid if slows]
    runs = sum(len(slows) for _, _, slows in blocks)
    each = " each" if len(args.symbols) > 1 else ""
    print(f"{', '.join(args.symbols)}: {runs} runs of SMA(fast) x SMA(slow) over {args.bars} daily bars{each}")

    began = time.perf_counter()
    load(args.symbols, args.bars)
    serial = [result for block in blocks for result in sweep_block(*block)]
    serial_time = time.perf_counter() - began
    print(
        f"serial: {serial_time:.2f} s, {len(blocks)} blocks of {runs / len(blocks):.0f} runs, "
        f"{1000 * serial_time / len(blocks):.1f} ms each"
    )

    began = time.perf_counter()
    method: str | None = args.start_method
    context = multiprocessing.get_context(method)
    with concurrent.futures.ProcessPoolExecutor(
        args.workers, mp_context=context, initializer=load, initargs=(args.symbols, args.bars)
    ) as pool:
        futures = [pool.submit(sweep_block, *block) for block in blocks]
        parallel = [result for future in futures for result in future.result()]
    parallel_time = time.perf_counter() - began
    print(f"{args.workers} worker processes ({context.get_start_method()}): {parallel_time:.2f} s, loading included")
    # The same work in the same order: the same figures, bit for bit.
    assert repr(parallel) == repr(serial)
    if args.dask or args.scheduler:
        assert repr(on_dask(args, blocks)) == repr(serial)

    print("best by net profit:")
    for symbol, fast, slow, profit, trades, win_rate, sharpe in sorted(serial, key=lambda r: -r[3])[:5]:
        print(
            f"  SMA({fast:2d}) x SMA({slow:3d}) on {symbol}: net profit {profit:9.2f}, {trades:3d} closed trades, "
            f"{win_rate:6.1%} won, Sharpe {sharpe:.3f} per bar ({sharpe * math.sqrt(252):.2f} a year of 252 bars)"
        )


if __name__ == "__main__":
    main()
