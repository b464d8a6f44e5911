"""Every indicator class's `collect` with its default lengths (and the
source where it takes one) on the whole data set, against the floor of the
list it returns: the float list, or for a class that returns tuples the list
of as many such tuples. Each class and its floor are timed in alternation,
so that both meet the heap in the same state: later in a run, when freed
memory is at hand, every figure is lower than at its start, the floor's as
much as any class's."""

import inspect
import math

import vuzad_core as vc
import _lib

from .bench import FLOAT_FLOOR
from .indicators import TUPLE_FLOOR, tuple_list_maker
from .measure import Row, best_of

# The main-script class returns the script's alerts, not a list of values.
SKIPPED = {"Incr_fn_main_975405"}


def classes():
    return [
        (name, getattr(_lib, name)) for name in sorted(dir(_lib)) if name.startswith("Incr_fn_") and name not in SKIPPED
    ]


def short_name(name):
    """Incr_fn_stochastic_rsi_1581f9 -> stochastic_rsi"""
    return name[len("Incr_fn_") :].rsplit("_", 1)[0]


def floor_of(market, out):
    """How the least list of the same shape as `out` is made, and what it is."""
    if out and isinstance(out[0], tuple):
        return tuple_list_maker(out), TUPLE_FLOOR
    return market.close.tolist, FLOAT_FLOOR


def run(bench):
    market = bench.market
    for name, cls in classes():
        sources = {p: market.src for p in inspect.signature(cls.collect).parameters if p.endswith("src")}
        ours = floor = math.inf
        make_floor = key = None
        for _ in range(max(1, bench.repeat)):
            t, out = best_of(1, lambda ind: ind.collect(**sources), lambda: (cls(vc.Ctx(market.store)),))
            ours = min(ours, t)
            if make_floor is None:
                make_floor, key = floor_of(market, out)
            floor = min(floor, best_of(1, make_floor)[0])
        args = ", ".join(["src"] * len(sources))
        bench.add(
            Row(
                f"  {short_name(name)}.collect({args})",
                market.n,
                ours,
                floor=floor,
                floor_key=bench.floor_key(key + ", timed in alternation with the class"),
            )
        )
