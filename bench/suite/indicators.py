"""Batch indicators (`collect` against TA-Lib and against the floor of the
list it returns, composites against that floor, an ndarray input against a
list of the same floats) and the native memory one indicator object holds
per evaluated bar (against talipp)."""

import math
from array import array

import numpy as np
import vuzad_core as vc
import _lib

from .measure import NativeMeter, Row, agree, best_of, python_bytes_held, ratio

LENGTH = 14
SMA = _lib.Incr_fn_sma_37499f
EMA = _lib.Incr_fn_ema_c28ced
RMA = _lib.Incr_fn_rma_453938
RSI = _lib.Incr_fn_rsi_d030be
BOLLINGER = _lib.Incr_fn_bollinger_bands_32acba
MACD = _lib.Incr_fn_macd_4ec95a
STOCHASTIC_RSI = _lib.Incr_fn_stochastic_rsi_1581f9
SUPERTREND = _lib.Incr_fn_supertrend_d581dc
ATR = _lib.Incr_fn_atr_ffd7a8
MAIN = _lib.Incr_fn_main_975405
CHANGE = _lib.Incr_fn_change_8829cf

# The running average's weight on its seed after k further bars is
# (1 - 1/n)^k; past this many bars it is below 2^-60 of a value and the seed
# no longer shows in any bit.
SEED_FADE_BITS = 60


def seed_fade_bars(length):
    return math.ceil(SEED_FADE_BITS * math.log(2.0) / -math.log1p(-1.0 / length))


def timed_collect(bench, cls, market, *args):
    """(best seconds, result) of `cls(ctx).collect(*args)` on a fresh cursor."""

    def setup():
        return (cls(vc.Ctx(market.store)),)

    return best_of(bench.repeat, lambda ind: ind.collect(*args), setup)


# (label, class, TA-Lib function name, its period, first bar compared, note)
BATCH = [
    ("sma", SMA, "SMA", LENGTH, 0, "equal bar for bar, warm-up included"),
    # TA-Lib seeds its EMA with the mean of the first n values, as ema does.
    ("ema", EMA, "EMA", LENGTH, 0, "both seeded by the mean of the first n values"),
    # TA-Lib has no running average of its own; its EMA with period 2n - 1 is
    # the same recursion (factor 1/n), seeded over 2n - 1 values instead of n.
    (
        "rma",
        RMA,
        "EMA",
        2 * LENGTH - 1,
        2 * LENGTH - 2 + seed_fade_bars(LENGTH),
        f"EMA({2 * LENGTH - 1}) is the recursion with factor 1/{LENGTH}; compared once the different seeds have faded",
    ),
    # TA-Lib's RSI smooths gains and losses with the same recursion, seeded by
    # the mean of the first n changes.
    ("rsi", RSI, "RSI", LENGTH, 0, "Wilder smoothing of gains and losses, same seed"),
]

# (label, class, the arguments of collect after the source; None: no source)
COMPOSITES = [
    ("bollinger", BOLLINGER, (20, 2.0)),
    ("macd", MACD, (12, 26)),
    ("stochastic rsi", STOCHASTIC_RSI, (LENGTH, LENGTH, 3, 3)),
    ("supertrend", SUPERTREND, (3.0, 10)),
    ("atr", ATR, None),
]


def composite_args(market, args):
    return (LENGTH,) if args is None else (market.src, *args)


def run_batch(bench):
    market = bench.market
    talib = bench.peers.get("TA-Lib")
    floor, key = bench.list_floor(market.close)
    for label, cls, fn_name, period, start, note in BATCH:
        ours, out = timed_collect(bench, cls, market, market.src, LENGTH)
        row = bench.add(
            Row(
                f"{label}.collect({LENGTH})",
                market.n,
                ours,
                floor=floor,
                floor_key=key,
                peer=f"TA-Lib {fn_name}({period}).tolist()",
            )
        )
        bench.goal(f"{label}.collect: at most 1.6x the list floor", ratio(ours, floor), 1.6)
        if talib is None:
            row.peer_missing = "not installed"
            bench.goal(f"{label}.collect: at most 1.5x TA-Lib {fn_name} + .tolist()", None, 1.5)
            continue
        fn = getattr(talib, fn_name)
        row.peer_value, theirs = best_of(bench.repeat, lambda: fn(market.close, timeperiod=period).tolist())
        row.check = agree(out, theirs, start=start)
        row.notes.append(note)
        bench.goal(f"{label}.collect: at most 1.5x TA-Lib {fn_name} + .tolist()", ratio(ours, row.peer_value), 1.5)
        # TA-Lib reads an ndarray; the row above hands this library a list,
        # whose million float objects it must read one call at a time. The
        # same call on TA-Lib's own input:
        from_array, same = timed_collect(bench, cls, market, market.close, LENGTH)
        row = bench.add(
            Row(
                f"{label}.collect(ndarray, {LENGTH})",
                market.n,
                from_array,
                floor=floor,
                floor_key=key,
                peer=f"TA-Lib {fn_name}({period}).tolist()",
                peer_value=row.peer_value,
                check=agree(same, out, rtol=0.0, atol=0.0),
            )
        )
        row.notes.append("the same ndarray as TA-Lib's input; results equal to the list's bar for bar")
    # change(src) is one subtraction a bar: its figure is what the per-bar
    # protocol itself costs any one-input class over a list (the input read,
    # the cursor moved, the result list made), the part of each row above
    # that is not the indicator's own arithmetic.
    ours, _ = timed_collect(bench, CHANGE, market, market.src)
    row = bench.add(Row("change.collect(src)", market.n, ours, floor=floor, floor_key=key))
    row.notes.append("x - x[1]: the per-bar cost of collect with next to no arithmetic")


TUPLE_FLOOR = "a list of n new tuples of the results' shape (list(zip(a.tolist(), ...)))"


def tuple_list_maker(results):
    """What makes a list of as many new tuples as `results`, of the same
    shape, from one array per element (list(zip(a.tolist(), ...))): the least
    a call returning such a list can cost. Floats are made anew; ints are the
    interpreter's shared small ones, as a direction of +1 or -1 is."""
    columns = [np.array([r[i] for r in results]) for i in range(len(results[0]))]
    return lambda: list(zip(*(c.tolist() for c in columns)))


def tuple_list_floor(bench, results):
    """The cost of `tuple_list_maker(results)`, and its footnote key."""
    seconds, _ = best_of(bench.repeat, tuple_list_maker(results))
    return seconds, bench.floor_key(TUPLE_FLOOR)


def run_composites(bench):
    market = bench.market
    floor, key = bench.list_floor(market.close)
    for label, cls, args in COMPOSITES:
        call_args = composite_args(market, args)
        ours, out = timed_collect(bench, cls, market, *call_args)
        shown = ", ".join(["src"] * (args is not None) + [repr(a) for a in (args or (LENGTH,))])
        if isinstance(out[0], tuple):
            own, own_key = tuple_list_floor(bench, out)
            row = bench.add(Row(f"{label}.collect({shown})", market.n, ours, floor=own, floor_key=own_key))
            row.notes.append(f"one {len(out[0])}-tuple per bar; the list of n floats costs {floor * 1e3:.1f} ms")
            bench.goal(f"{label}.collect: at most 2.5x the float list floor", ratio(ours, floor), 2.5)
            bench.goal(f"{label}.collect: at most 2.5x the floor of its tuple list", ratio(ours, own), 2.5)
        else:
            row = bench.add(Row(f"{label}.collect({shown})", market.n, ours, floor=floor, floor_key=key))
            row.notes.append("one float per bar")
            bench.goal(f"{label}.collect: at most 2.5x the list floor", ratio(ours, floor), 2.5)


def run_buffer_inputs(bench):
    """`collect` over a float buffer against the same values as a list. The
    two are timed in alternation, so that both meet the heap in the same
    state (a call that finds freed pages to reuse is several milliseconds
    faster than one that faults in fresh memory)."""
    market = bench.market
    as_array = array("d", market.src)
    for label, cls in (("sma", SMA), ("ema", EMA)):
        for what, values in (("ndarray", market.close), ("array('d')", as_array)):
            listed = ours = math.inf
            for _ in range(max(1, bench.repeat)):
                t, from_list = best_of(
                    1, lambda ind: ind.collect(market.src, LENGTH), lambda: (cls(vc.Ctx(market.store)),)
                )
                listed = min(listed, t)
                t, out = best_of(1, lambda ind: ind.collect(values, LENGTH), lambda: (cls(vc.Ctx(market.store)),))
                ours = min(ours, t)
            row = bench.add(
                Row(
                    f"{label}.collect({what}, {LENGTH})",
                    market.n,
                    ours,
                    peer=f"{label}.collect(list of the same floats)",
                    peer_value=listed,
                    check=agree(out, from_list, rtol=0.0, atol=0.0),
                )
            )
            row.notes.append("the same call with the values as a list, timed in alternation; results equal bar for bar")
            bench.goal(f"{label}.collect over {what}: no slower than over a list", ratio(ours, listed), 1.0)


# ---- memory held per evaluated bar ----


def held_per_bar(meter, bars):
    """(bytes per bar the figure counts, how it was measured)."""
    heap, rss = meter.held()
    if heap is not None:
        return heap / bars, f"C heap growth (mallinfo2); resident set grew {rss / bars:.1f} B/bar"
    return rss / bars, "resident set growth"


def next_loop_held(cls, market, args):
    ctx = vc.Ctx(market.store)
    ind = cls(ctx)
    step, evaluate = ctx.next, ind.next
    meter = NativeMeter()
    meter.start()
    for x in market.src:
        step()
        evaluate(x, *args)
    return held_per_bar(meter, market.n)


def collect_held(cls, market, args):
    ind = cls(vc.Ctx(market.store))
    meter = NativeMeter()
    meter.start()
    out = ind.collect(*args)
    del out
    return held_per_bar(meter, market.n)


def talipp_held(make, market):
    def build():
        peer = make(LENGTH)
        for x in market.src:
            peer.add(x)
        return peer

    return python_bytes_held(build)[0] / market.n


# (label, class, talipp class or None, goal in bytes per bar or None)
MEMORY_COLLECT = [
    ("sma", SMA, "SMA", 9.0),
    ("ema", EMA, "EMA", 9.0),
    ("main script", MAIN, None, None),
    ("bollinger", BOLLINGER, None, None),
    ("macd", MACD, None, None),
    ("supertrend", SUPERTREND, None, None),
]
MEMORY_NEXT = [("sma", SMA, "SMA", 16.0), ("ema", EMA, "EMA", 16.0)]
COMPOSITE_ARGS = {label: args for label, _, args in COMPOSITES}


def memory_args(label, market):
    if label == "main script":
        return ()
    if label in COMPOSITE_ARGS:
        return composite_args(market, COMPOSITE_ARGS[label])
    return (market.src, LENGTH)


def run_memory(bench):
    market = bench.market
    slow = market.head(market.slow_n)
    talipp = bench.peers.get("talipp")
    floor_key = bench.floor_key("one float of input history per bar (8 B): what any series keeps")
    cases = [
        (
            f"{label}: native bytes per bar, collect",
            label,
            cls,
            peer,
            limit,
            market,
            collect_held,
            memory_args(label, market),
        )
        for label, cls, peer, limit in MEMORY_COLLECT
    ]
    cases += [
        (f"{label}: native bytes per bar, next() loop", label, cls, peer, limit, slow, next_loop_held, (LENGTH,))
        for label, cls, peer, limit in MEMORY_NEXT
    ]
    for case, label, cls, peer_cls, limit, data, measure, args in cases:
        per_bar, how = measure(cls, data, args)
        row = bench.add(
            Row(
                case,
                data.n,
                per_bar,
                unit="B/bar",
                floor=8.0,
                floor_key=floor_key,
                peer=f"talipp {peer_cls}({LENGTH}), {slow.n:,} adds" if peer_cls else "",
            )
        )
        row.notes.append(how)
        if limit is not None:
            bench.goal(f"{case}: at most {limit:g} B", per_bar, limit, unit="B/bar")
        if peer_cls is None:
            continue
        if talipp is None:
            row.peer_missing = "not installed"
            continue
        row.peer_value = talipp_held(getattr(talipp, peer_cls), slow)
        row.notes.append("talipp: the Python objects its indicator keeps (tracemalloc); input floats are shared")


def run(bench):
    run_batch(bench)
    run_composites(bench)
    run_buffer_inputs(bench)
