"""Backtest driver throughput: `Backtest.signal_list` over 1,000,000 bars with
a signal on every 20th bar (alternately long and short, so that every signal
closes one trade and opens another).

Run: PYTHONPATH=<build dir>:python python3 bench/bench_backtest.py [bars]
Prints the best of several runs, as nanoseconds per bar.
"""
import math
import sys
import time

from vuzad_core import Backtest, Ctx, CtxSkip, Ohlcv, OhlcvBar, Signal

REPEATS = 5


def make_store(n):
    bars = []
    for i in range(n):
        close = 100.0 + 10.0 * math.sin(i / 50.0)
        bars.append(OhlcvBar(open=close - 0.25, high=close + 1.0, low=close - 1.0, close=close, volume=1.0))
    return Ohlcv.from_bars(bars)


def make_signals(n, every=20):
    signals = [None] * n
    for i in range(0, n, every):
        signals[i] = Signal.Long() if (i // every) % 2 == 0 else Signal.Short()
    return signals


def best_ns_per_bar(run, n):
    best = math.inf
    for _ in range(REPEATS):
        elapsed = run()
        best = min(best, elapsed)
    return best / n * 1e9


def timed(setup, call):
    def run():
        args = setup()
        start = time.perf_counter()
        call(*args)
        return time.perf_counter() - start
    return run


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000
    store = make_store(n)
    signals = make_signals(n)
    signal_map = {i: s for i, s in enumerate(signals) if s is not None}

    def fresh(*extra):
        def setup():
            return (Backtest(Ctx(store)), *extra)
        return setup

    cases = [
        ("signal_list, signal every 20 bars", timed(fresh(signals), lambda bt, s: bt.signal_list(s))),
        ("signal_list, no signals", timed(fresh([None] * n), lambda bt, s: bt.signal_list(s))),
        ("signal_dict, signal every 20 bars", timed(fresh(signal_map), lambda bt, s: bt.signal_dict(s))),
        ("skip to the end", timed(fresh(CtxSkip.end()), lambda bt, s: bt.skip(s))),
    ]
    print(f"{n:,} bars, best of {REPEATS}")
    for name, run in cases:
        print(f"  {name:<36} {best_ns_per_bar(run, n):8.1f} ns/bar")

    # The result the timed runs produce, for a glance at what was measured.
    bt = Backtest(Ctx(store))
    bt.signal_list(signals)
    print(f"  closed trades {len(bt.closed_trades):,}, net profit {bt.net_profit:.4f}")


if __name__ == "__main__":
    main()
