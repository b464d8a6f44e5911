"""Indicator hot paths: `collect` over a large store, and a Python loop of
`ctx.next()` plus `ind.next(...)`, each with the memory one indicator object
holds per evaluated bar.

Run: PYTHONPATH=<build dir>:python python3 bench/bench_indicators.py

Native memory is invisible to tracemalloc. Two figures are given per case,
both taken once the Python results are released: the bytes the C allocator
has handed out and not taken back (glibc's mallinfo2: the capacity the object
holds, growth slack included), and the growth of the resident set
(/proc/self/statm).
"""

import ctypes
import gc
import math
import os
import sys
import time

import vuzad_core as vc
import _lib

PAGE = os.sysconf("SC_PAGE_SIZE")


def rss_bytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * PAGE


class _MallInfo2(ctypes.Structure):
    _fields_ = [(name, ctypes.c_size_t) for name in
                ("arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks", "uordblks", "fordblks",
                 "keepcost")]


try:
    _mallinfo2 = ctypes.CDLL(None).mallinfo2
    _mallinfo2.restype = _MallInfo2
except (OSError, AttributeError):
    _mallinfo2 = None


def allocated_bytes():
    if _mallinfo2 is None:
        return math.nan
    info = _mallinfo2()
    return info.uordblks + info.hblkhd


class Meter:
    """Memory held between `start` and `per_bar`, after a collection."""

    def start(self):
        gc.collect()
        self.rss, self.alloc = rss_bytes(), allocated_bytes()

    def per_bar(self, bars):
        gc.collect()
        return (allocated_bytes() - self.alloc) / bars, (rss_bytes() - self.rss) / bars


def make_store(n):
    bars = [vc.OhlcvBar(open=100.0 + math.sin(i * 0.01), high=101.0 + math.sin(i * 0.01),
                        low=99.0 + math.sin(i * 0.01), close=100.0 + math.cos(i * 0.01), volume=1000.0)
            for i in range(n)]
    return vc.Ohlcv.from_bars(bars)


def bench_collect(store, cls, src, repeat=3):
    best = math.inf
    per_bar = None
    for _ in range(repeat):
        ctx = vc.Ctx(store)
        ind = cls(ctx)
        meter = Meter()
        meter.start()
        t0 = time.perf_counter()
        out = ind.collect(src)
        elapsed = time.perf_counter() - t0
        assert len(out) == len(src)
        del out
        per_bar = meter.per_bar(len(src))
        best = min(best, elapsed)
        del ind, ctx
        gc.collect()
    return best, per_bar


def bench_next_loop(store, cls, src):
    ctx = vc.Ctx(store)
    ind = cls(ctx)
    step = ctx.next
    ev = ind.next
    meter = Meter()
    meter.start()
    t0 = time.perf_counter()
    for x in src:
        step()
        ev(x)
    elapsed = time.perf_counter() - t0
    return elapsed, meter.per_bar(len(src))


def bench_list_only(n):
    """The cost of a list of n fresh floats: the floor under any collect."""
    values = [float(i) for i in range(n)]
    t0 = time.perf_counter()
    out = [v + 0.5 for v in values]
    elapsed = time.perf_counter() - t0
    del out
    return elapsed


def main():
    n_collect = 1_000_000
    n_loop = 100_000
    print(f"building a store of {n_collect:,} bars ...", file=sys.stderr, flush=True)
    store = make_store(n_collect)
    src = store.close
    header = f"{'case':<44}{'total':>10}{'ns/bar':>10}{'alloc B/bar':>13}{'RSS B/bar':>11}"
    print(header, flush=True)

    def row(label, elapsed, bars, per_bar=None):
        alloc, rss = per_bar if per_bar else ("", "")
        alloc = f"{alloc:.1f}" if alloc != "" else ""
        rss = f"{rss:.1f}" if rss != "" else ""
        print(f"{label:<44}{elapsed * 1e3:>8.1f}ms{elapsed / bars * 1e9:>10.1f}{alloc:>13}{rss:>11}", flush=True)

    for label, cls in (("sma", _lib.Incr_fn_sma_37499f), ("ema", _lib.Incr_fn_ema_c28ced)):
        elapsed, per_bar = bench_collect(store, cls, src)
        row(f"{label}.collect, {n_collect:,} bars", elapsed, n_collect, per_bar)
    row(f"(floor: a list of {n_collect:,} new floats)", bench_list_only(n_collect), n_collect)
    small = store.head(n_loop)
    loop_src = src[:n_loop]
    for label, cls in (("sma", _lib.Incr_fn_sma_37499f), ("ema", _lib.Incr_fn_ema_c28ced)):
        elapsed, per_bar = bench_next_loop(small, cls, loop_src)
        row(f"ctx.next() + {label}.next(x), {n_loop:,} bars", elapsed, n_loop, per_bar)


if __name__ == "__main__":
    main()
