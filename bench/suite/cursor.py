"""Cursor stepping: `for i in ctx` over the store beside a plain
`for i in range(n)` loop, the floor any Python-level iteration pays."""

import vuzad_core as vc

from .measure import Agreement, Row, best_of


def over(iterable):
    last = None
    for last in iterable:
        pass
    return last


def run(bench):
    m = bench.market
    floor, _ = best_of(bench.repeat, lambda: over(range(m.n)))
    ctx = vc.Ctx(m.store)

    def setup():
        ctx.reset()
        return ()

    ours, last = best_of(bench.repeat, lambda: over(ctx), setup)
    ok = last == m.n - 1 and ctx.bar_index == m.n - 1
    bench.add(Row("for i in ctx", m.n, ours, floor=floor, floor_key=bench.floor_key("for i in range(n)"),
                  check=Agreement(ok, 0.0 if ok else float("inf"), f"last index {last}, bar_index {ctx.bar_index}")))
