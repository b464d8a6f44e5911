"""Cursor stepping: `for i in ctx` over a store of bars beside a plain
`for i in range(n)` loop, the floor that any Python-level iteration pays.

Usage: python bench/bench_ctx.py [BARS] [REPEATS]
"""
import sys
import time

from vuzad_core import Ctx, Ohlcv, OhlcvBar


def best_of(repeats, run):
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        run()
        best = min(best, time.perf_counter() - start)
    return best


def main(n=1_000_000, repeats=5):
    ctx = Ctx(Ohlcv.from_bars([OhlcvBar(open=float(i), high=i + 1.0, low=i - 1.0, close=float(i), volume=1.0)
                               for i in range(n)]))

    def over_ctx():
        ctx.reset()
        for _ in ctx:
            pass

    def over_range():
        for _ in range(n):
            pass

    ctx_time = best_of(repeats, over_ctx)
    assert ctx.bar_index == n - 1
    range_time = best_of(repeats, over_range)
    print(f"bars: {n:,}, best of {repeats}")
    print(f"for i in ctx       {ctx_time * 1e3:9.2f} ms  {ctx_time / n * 1e9:7.1f} ns/step")
    print(f"for i in range(n)  {range_time * 1e3:9.2f} ms  {range_time / n * 1e9:7.1f} ns/step")
    print(f"ratio ctx/range    {ctx_time / range_time:9.2f}")


if __name__ == "__main__":
    main(*(int(a) for a in sys.argv[1:3]))
