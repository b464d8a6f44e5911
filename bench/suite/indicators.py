"""Batch indicators (`collect` against TA-Lib) and the native memory one
indicator object holds per evaluated bar (against talipp)."""

import math

import vuzad_core as vc
import _lib

from .measure import NativeMeter, Row, agree, best_of, python_bytes_held

LENGTH = 14
SMA = _lib.Incr_fn_sma_37499f
EMA = _lib.Incr_fn_ema_c28ced
RMA = _lib.Incr_fn_rma_453938
RSI = _lib.Incr_fn_rsi_d030be

# The running average's weight on its seed after k further bars is
# (1 - 1/n)^k; past this many bars it is below 2^-60 of a value and the seed
# no longer shows in any bit.
SEED_FADE_BITS = 60


def seed_fade_bars(length):
    return math.ceil(SEED_FADE_BITS * math.log(2.0) / -math.log1p(-1.0 / length))


def timed_collect(bench, cls, market):
    def setup():
        return (cls(vc.Ctx(market.store)),)

    return best_of(bench.repeat, lambda ind: ind.collect(market.src, LENGTH), setup)


# (label, class, TA-Lib function name, its period, first bar compared, note)
BATCH = [
    ("sma", SMA, "SMA", LENGTH, 0, "equal bar for bar, warm-up included"),
    # TA-Lib seeds its EMA with the mean of the first n values, as ema does.
    ("ema", EMA, "EMA", LENGTH, 0, "both seeded by the mean of the first n values"),
    # TA-Lib has no running average of its own; its EMA with period 2n - 1 is
    # the same recursion (factor 1/n), seeded over 2n - 1 values instead of n.
    ("rma", RMA, "EMA", 2 * LENGTH - 1, 2 * LENGTH - 2 + seed_fade_bars(LENGTH),
     f"EMA({2 * LENGTH - 1}) is the recursion with factor 1/{LENGTH}; compared once the different seeds have faded"),
    # TA-Lib's RSI smooths gains and losses with the same recursion, seeded by
    # the mean of the first n changes.
    ("rsi", RSI, "RSI", LENGTH, 0, "Wilder smoothing of gains and losses, same seed"),
]


def run_batch(bench):
    market = bench.market
    talib = bench.peers.get("TA-Lib")
    floor, key = bench.list_floor(market.close)
    for label, cls, fn_name, period, start, note in BATCH:
        ours, out = timed_collect(bench, cls, market)
        row = bench.add(Row(f"{label}.collect({LENGTH})", market.n, ours, floor=floor, floor_key=key,
                            peer=f"TA-Lib {fn_name}({period}).tolist()"))
        if talib is None:
            row.peer_missing = "not installed"
            continue
        fn = getattr(talib, fn_name)
        row.peer_value, theirs = best_of(bench.repeat, lambda: fn(market.close, timeperiod=period).tolist())
        row.check = agree(out, theirs, start=start)
        row.notes.append(note)


# ---- memory held per evaluated bar ----

# Series every indicator object keeps, one element per evaluation: the bar
# context's nine float and four optional-integer series, and its own.
CONTEXT_FLOAT_SERIES = 9
CONTEXT_INT_SERIES = 4


def buffer_bytes(count, element):
    """Capacity of a history buffer holding `count` elements: it starts at
    four and doubles."""
    capacity = 4 if count else 0
    while capacity < count:
        capacity *= 2
    return capacity * element


def known_series_bytes(n, own_float_series):
    """(bytes held, bytes without growth slack) of an indicator's series
    after n evaluations."""
    floats = CONTEXT_FLOAT_SERIES + own_float_series
    words = -(-n // 64)  # presence bits of an optional-integer series
    held = floats * buffer_bytes(n, 8) + CONTEXT_INT_SERIES * (buffer_bytes(n, 8) + buffer_bytes(words, 8))
    exact = floats * n * 8 + CONTEXT_INT_SERIES * (n * 8 + words * 8)
    return held, exact


# (label, class, its own float series, talipp class)
MEMORY = [("sma", SMA, 1, "SMA"), ("rsi", RSI, 3, "RSI")]


def held_per_bar(meter, bars):
    """(bytes per bar the figure counts, how it was measured)."""
    heap, rss = meter.held()
    if heap is not None:
        return heap / bars, f"C heap growth (mallinfo2); resident set grew {rss / bars:.1f} B/bar"
    return rss / bars, "resident set growth"


def next_loop_held(cls, market):
    ctx = vc.Ctx(market.store)
    ind = cls(ctx)
    step, evaluate = ctx.next, ind.next
    meter = NativeMeter()
    meter.start()
    for x in market.src:
        step()
        evaluate(x, LENGTH)
    return held_per_bar(meter, market.n)


def collect_held(cls, market):
    ind = cls(vc.Ctx(market.store))
    meter = NativeMeter()
    meter.start()
    out = ind.collect(market.src, LENGTH)
    del out
    return held_per_bar(meter, market.n)


def talipp_held(make, market):
    def build():
        peer = make(LENGTH)
        for x in market.src:
            peer.add(x)
        return peer

    return python_bytes_held(build)[0] / market.n


def run_memory(bench):
    market = bench.market
    slow = market.head(market.slow_n)
    talipp = bench.peers.get("talipp")
    floor_key = bench.floor_key("one float of input history per bar (8 B): what any series keeps")
    cases = [(f"{label}: native bytes per bar, collect", cls, own, peer_cls, market, collect_held)
             for label, cls, own, peer_cls in MEMORY]
    cases.append(("sma: native bytes per bar, next() loop", SMA, 1, "SMA", slow, next_loop_held))
    for case, cls, own, peer_cls, data, measure in cases:
        per_bar, how = measure(cls, data)
        known, exact = known_series_bytes(data.n, own)
        row = bench.add(Row(case, data.n, per_bar, unit="B/bar", floor=8.0, floor_key=floor_key,
                            peer=f"talipp {peer_cls}({LENGTH}), {slow.n:,} adds"))
        row.notes.append(f"{how}; its series account for {known / data.n:.1f} B/bar "
                         f"({exact / data.n:.1f} without growth slack)")
        if talipp is None:
            row.peer_missing = "not installed"
            continue
        row.peer_value = talipp_held(getattr(talipp, peer_cls), slow)
        row.notes.append("talipp: the Python objects its indicator keeps (tracemalloc); input floats are shared")


def run(bench):
    run_batch(bench)
