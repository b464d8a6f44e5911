"""Cursor stepping: `for i in ctx` over the store beside a plain
`for i in range(n)` loop, the floor any Python-level iteration pays; and a
loop of `ctx.next()` beside a loop of a no-op built-in method call."""

import vuzad_core as vc

from .measure import Agreement, Row, best_of, ratio


def over(iterable):
    last = None
    for last in iterable:
        pass
    return last


def calls(step, n):
    last = None
    for _ in range(n):
        last = step()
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
    bench.add(
        Row(
            "for i in ctx",
            m.n,
            ours,
            floor=floor,
            floor_key=bench.floor_key("for i in range(n)"),
            check=Agreement(ok, 0.0 if ok else float("inf"), f"last index {last}, bar_index {ctx.bar_index}"),
        )
    )
    bench.goal("for i in ctx: at most 2x for i in range(n)", ratio(ours, floor), 2.0)

    noop = [].clear
    floor, _ = best_of(bench.repeat, lambda: calls(noop, m.n))
    ours, last = best_of(bench.repeat, lambda: calls(ctx.next, m.n), setup)
    ok = last == m.n - 1
    bench.add(
        Row(
            "ctx.next() per bar",
            m.n,
            ours,
            floor=floor,
            floor_key=bench.floor_key("a loop of one no-op method call ([].clear()) per bar"),
            check=Agreement(ok, 0.0 if ok else float("inf"), f"last index {last}"),
        )
    )
