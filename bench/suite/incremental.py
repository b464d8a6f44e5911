"""Incremental updates driven from Python: a loop of `ctx.next()` and
`ind.next(x, n)` per bar, against talipp's `add` per bar. Both end with the
values of every bar in a Python list (talipp keeps its own)."""

import vuzad_core as vc

from .indicators import EMA, LENGTH, RMA, RSI, SMA, seed_fade_bars
from .measure import Row, agree, best_of

# (label, class, talipp class, first bar compared). talipp's RSI seeds its
# averages with n - 1 changes rather than n, so it is compared once the seeds
# have faded.
CASES = [
    ("sma", SMA, "SMA", 0),
    ("ema", EMA, "EMA", 0),
    ("rma", RMA, "SMMA", 0),
    ("rsi", RSI, "RSI", LENGTH + seed_fade_bars(LENGTH)),
]


def ours_loop(step, evaluate, src):
    out = []
    append = out.append
    for x in src:
        step()
        append(evaluate(x, LENGTH))
    return out


def floor_loop(src):
    # Two method calls that do nothing, shaped like the real ones: no
    # argument, then two; the second's result is kept.
    step = [].clear
    evaluate = {}.get
    out = []
    append = out.append
    for x in src:
        step()
        append(evaluate(x, LENGTH))
    return out


def talipp_loop(make, src):
    ind = make(LENGTH)
    add = ind.add
    for x in src:
        add(x)
    return ind


def run(bench):
    market = bench.market.head(bench.market.slow_n)
    src = market.src
    talipp = bench.peers.get("talipp")
    floor, _ = best_of(bench.repeat, lambda: floor_loop(src))
    key = bench.floor_key(
        f"a loop of two no-op method calls per bar ([].clear(), {{}}.get(x, {LENGTH})), results appended to a list"
    )
    for label, cls, peer_cls, start in CASES:

        def setup():
            ctx = vc.Ctx(market.store)
            return ctx.next, cls(ctx).next

        ours, out = best_of(bench.repeat, lambda step, evaluate: ours_loop(step, evaluate, src), setup)
        row = bench.add(
            Row(
                f"ctx.next() + {label}.next(x, {LENGTH})",
                market.n,
                ours,
                floor=floor,
                floor_key=key,
                peer=f"talipp {peer_cls}({LENGTH}).add(x)",
            )
        )
        if talipp is None:
            row.peer_missing = "not installed"
            continue
        make = getattr(talipp, peer_cls)
        row.peer_value, theirs = best_of(bench.repeat, lambda: talipp_loop(make, src))
        row.check = agree(out, list(theirs), start=start)
