"""Compares two builds of the library result for result, bit for bit.

    python tools/compare_builds.py OLD_PATH NEW_PATH [--bars N] [--quick]

Each PATH is a PYTHONPATH (entries separated by os.pathsep) under which
`import _lib` finds one build. Each build runs in a child process of its own,
which drives every class of `_lib` through the same cases and writes what
each call gave; the parent compares the two records and lists every case
where they differ. A float is compared by its bits, except that every NaN
matches every NaN; an error is compared by its type and text. The exit status
is 1 when anything differs.

The cases, per class and per seeded data set (gaps, ties, NaN values, flat
stretches, signed zeros and infinities in the bars and in the list inputs):
`collect` and a loop of `next` with the options omitted, with each int
option in turn (and all of them together) at each of the lengths 1, 2, 3, 5,
14, 50, 200, the history's length, beyond it, 0, -1 and None, the float
options at a few values and each bool option both ways; and the driving
modes: two objects on one cursor, a reset between collects, two `next` calls
on one bar, lengths that change between `next` calls, and store edits
between collects.
"""

import argparse
import math
import os
import pickle
import random
import struct
import subprocess
import sys

from make_reference import parse_signature

LENGTHS = (1, 2, 3, 5, 14, 50, 200, "n", "n+1", 0, -1, None)
FLOATS = (0.5, 2.0, -1.0, 0.0, math.nan)


# ---- the child: one build ----


def kinds_of(cls, vz, store):
    """keyword -> series, value, condition, int, float or bool."""

    def refuses(**kwargs):
        try:
            cls(vz.Ctx(store.copy())).collect(**kwargs)
        except TypeError:
            return True
        return False

    nexts = parse_signature(cls.next.__text_signature__)
    collects = dict(parse_signature(cls.collect.__text_signature__))
    kinds = {}
    for keyword, shown in nexts:
        pair = (shown, collects[keyword])
        if pair == ("...", "..."):
            kinds[keyword] = "value" if refuses(**{keyword: [1.0, 2.0]}) else "series"
        elif pair == ("None", "..."):
            kinds[keyword] = "condition"
        else:
            for kind, probe in (("float", 2.5), ("int", 3), ("bool", True)):
                if not refuses(**{keyword: probe}):
                    kinds[keyword] = kind
                    break
            else:
                kinds[keyword] = "unknown"
    return kinds


def data_sets(vz, n):
    """name -> (bars, float list, bool list): seeded walks, each with its own
    trouble."""
    out = {}
    for name, seed in (("walk", 1), ("ties", 2), ("gaps", 3), ("flat", 4), ("signs", 5)):
        rng = random.Random(seed)
        price, bars, floats, conds = 100.0, [], [], []
        for i in range(n):
            price *= math.exp(rng.gauss(0.0, 0.02))
            o, c = price * (1 + rng.uniform(-0.01, 0.01)), price
            h, lo = max(o, c) * (1 + rng.uniform(0, 0.02)), min(o, c) * (1 - rng.uniform(0, 0.02))
            v = rng.uniform(1e3, 2e3)
            f = 50.0 + 10.0 * math.sin(i * 0.3) + rng.gauss(0.0, 3.0)
            if name == "ties":  # coarse prices: long runs of equal values
                o, h, lo, c, f = (round(x / 2.0) * 2.0 for x in (o, h, lo, c, f))
                v = float(round(v / 500.0) * 500)
            elif name == "gaps" and i % 7 in (3, 4):
                c, f = math.nan, math.nan
                if i % 14 == 3:
                    h = lo = o = math.nan
                if i % 21 == 4:
                    v = math.nan
            elif name == "flat" and (i // 20) % 2 == 1:  # flat stretches
                o = h = lo = c = 100.0
                f, v = 50.0, 1000.0
            elif name == "signs":
                pick = i % 13
                if pick == 2:
                    f, c = -0.0, -0.0
                    o = h = lo = 0.0
                elif pick == 5:
                    f, c = 0.0, 0.0
                    o, h, lo = -0.0, 0.0, -0.0
                elif pick == 8:
                    f, h = math.inf, math.inf
                elif pick == 11:
                    f, lo = -math.inf, -math.inf
            bars.append(vz.OhlcvBar(open=o, high=h, low=lo, close=c, volume=v))
            floats.append(f)
            conds.append(None if i % 9 == 4 else (c > price * 0.999 if c == c else False))
        out[name] = (bars, floats, conds)
    return out


def encode(value):
    """A result as something pickled and compared exactly: float bits, one
    token for every NaN."""
    if isinstance(value, float):
        return ("nan",) if math.isnan(value) else ("f", struct.pack("<d", value))
    if isinstance(value, (list, tuple)):
        return (type(value).__name__, tuple(encode(v) for v in value))
    if isinstance(value, dict):
        return ("dict", tuple((k, encode(v)) for k, v in value.items()))
    return (type(value).__name__, value)


def attempt(f):
    try:
        return encode(f())
    except Exception as e:  # the error is part of the behaviour compared
        return ("error", type(e).__name__, str(e))


def option_sets(kinds, n, quick):
    """Named option dicts (int option lengths as numbers or None)."""
    ints = [k for k, kind in kinds.items() if kind == "int"]
    lengths = [n if x == "n" else n + 1 if x == "n+1" else x for x in LENGTHS]
    if quick:
        lengths = [1, 2, 14, n, n + 1, 0, None]
    sets = [("defaults", {})]
    for k in ints:
        sets += [(f"{k}={x}", {k: x}) for x in lengths]
    if len(ints) > 1:
        sets += [(f"all={x}", {k: x for k in ints}) for x in lengths]
    for k, kind in kinds.items():
        if kind == "float":
            sets += [(f"{k}={x}", {k: x}) for x in FLOATS]
        elif kind == "bool":
            sets += [(f"{k}={x}", {k: x}) for x in (True, False, None)]
    return sets


def run_child(n, quick):
    import _lib
    import vuzad_core as vz

    names = [k for k in getattr(_lib, "__all__", dir(_lib)) if k.startswith("Incr_")]
    sets = data_sets(vz, n)
    record = {"classes": names}
    once = 1.5

    for cname in names:
        cls = getattr(_lib, cname)
        kinds = kinds_of(cls, vz, vz.Ohlcv.from_bars(sets["walk"][0]))
        record[(cname, "kinds")] = tuple(sorted(kinds.items()))

        def inputs(floats, conds, shift=0):
            """collect's list inputs and, per bar, next's values."""
            lists, per_bar = {}, [dict() for _ in range(n)]
            for j, (k, kind) in enumerate(kinds.items()):
                if kind == "series":
                    vals = floats[j + shift :] + floats[: j + shift]
                elif kind == "condition":
                    vals = conds
                elif kind == "value":
                    lists[k] = once
                    for d in per_bar:
                        d[k] = once
                    continue
                else:
                    continue
                lists[k] = vals
                for d, x in zip(per_bar, vals):
                    d[k] = x
            return lists, per_bar

        for dname, (bars, floats, conds) in sets.items():
            lists, per_bar = inputs(floats, conds)
            for oname, opts in option_sets(kinds, n, quick):
                key = (cname, dname, oname)
                record[key + ("collect",)] = attempt(
                    lambda: cls(vz.Ctx(vz.Ohlcv.from_bars(bars))).collect(**lists, **opts)
                )

                def next_loop():
                    ctx = vz.Ctx(vz.Ohlcv.from_bars(bars))
                    ind = cls(ctx)
                    out = []
                    for d in per_bar:
                        ctx.next()
                        out.append(attempt(lambda: ind.next(**d, **opts)))
                    return out

                record[key + ("next",)] = next_loop()

            record[(cname, dname, "modes")] = attempt(lambda: modes(vz, cls, kinds, bars, lists, per_bar, n))
    return record


def modes(vz, cls, kinds, bars, lists, per_bar, n):
    """The driving modes, each giving its results in order."""
    ints = [k for k, kind in kinds.items() if kind == "int"]
    out = {}
    cycle = (14, 3, 3, 50, None, 1, 2, 200, 0, -1, 5, 5, 5)

    # Two objects on one cursor, alternating next, then one collects the rest.
    ctx = vz.Ctx(vz.Ohlcv.from_bars(bars))
    a, b = cls(ctx), cls(ctx.ref())
    res = []
    for i, d in enumerate(per_bar[: n // 2]):
        ctx.next()
        res.append(attempt(lambda: a.next(**d)))
        if i % 3 != 1:
            res.append(attempt(lambda: b.next(**d)))
    res.append(attempt(lambda: b.collect(**lists)))
    res.append(attempt(lambda: a.collect(**lists)))
    out["shared cursor"] = res

    # A reset between collects: the histories continue.
    ctx = vz.Ctx(vz.Ohlcv.from_bars(bars))
    ind = cls(ctx)
    res = [attempt(lambda: ind.collect(**lists))]
    ctx.reset()
    res.append(attempt(lambda: ind.collect(**lists)))
    ctx.reset()
    for d in per_bar[:10]:
        ctx.next()
        res.append(attempt(lambda: ind.next(**d)))
    res.append(attempt(lambda: ind.collect(**lists)))
    out["reset"] = res

    # Repeated evaluations on one bar, and next before the first step.
    ctx = vz.Ctx(vz.Ohlcv.from_bars(bars))
    ind = cls(ctx)
    res = []
    for i, d in enumerate(per_bar):
        if i % 4 != 2:
            ctx.next()
        res.append(attempt(lambda: ind.next(**d)))
        if i % 5 == 1:
            res.append(attempt(lambda: ind.next(**d)))
    out["repeated"] = res

    # Lengths that change between next calls, then a collect with another.
    for k in ints + (["all"] if len(ints) > 1 else []):
        ctx = vz.Ctx(vz.Ohlcv.from_bars(bars))
        ind = cls(ctx)
        res = []
        for i, d in enumerate(per_bar[: n - 20]):
            ctx.next()
            x = cycle[(i // 3) % len(cycle)] if i % 2 else cycle[i % len(cycle)]
            opts = {kk: x for kk in ints} if k == "all" else {k: x}
            res.append(attempt(lambda: ind.next(**d, **opts)))
        opts = {kk: 7 for kk in ints} if k == "all" else {k: 7}
        res.append(attempt(lambda: ind.collect(**lists, **opts)))
        out[f"changing {k}"] = res

    # Store edits between collects: bars pushed, popped and replaced.
    store = vz.Ohlcv.from_bars(bars[: n // 2])
    ctx = vz.Ctx(store)
    ind = cls(ctx)
    res = [attempt(lambda: ind.collect(**lists))]
    store.push_many(bars[n // 2 : n // 2 + 10])
    res.append(attempt(lambda: ind.collect(**lists)))
    store.pop()
    store.pop()
    store.push_many(bars[:15])
    res.append(attempt(lambda: ind.collect(**lists)))
    ctx.reset()
    store.push_many(bars[n // 2 :])
    res.append(attempt(lambda: ind.collect(**lists)))
    out["store edits"] = res
    return tuple(sorted((k, tuple(v)) for k, v in out.items()))


# ---- the parent: two builds compared ----


def run_build(path, n, quick):
    env = dict(os.environ, PYTHONPATH=path)
    args = [sys.executable, os.path.abspath(__file__), "--child", "--bars", str(n)] + (["--quick"] if quick else [])
    done = subprocess.run(args, env=env, stdout=subprocess.PIPE, check=True)
    return pickle.loads(done.stdout)


def show(value, limit=200):
    text = repr(decode(value))
    return text if len(text) <= limit else text[:limit] + "..."


def decode(value):
    if not isinstance(value, tuple) or not value:
        return value
    if value[0] == "nan":
        return math.nan
    if value[0] == "f":
        return struct.unpack("<d", value[1])[0]
    if value[0] in ("list", "tuple") and len(value) == 2 and isinstance(value[1], tuple):
        return [decode(v) for v in value[1]]
    if value[0] == "dict":
        return {k: decode(v) for k, v in value[1]}
    if value[0] == "error":
        return value
    if len(value) == 2 and isinstance(value[0], str):
        return value[1]
    return tuple(decode(v) for v in value)


def first_difference(a, b):
    """Where two encoded results first part: a path of indices, or None."""
    if a == b:
        return None
    if isinstance(a, (list, tuple)) and isinstance(b, (list, tuple)) and len(a) == len(b):
        for i, (x, y) in enumerate(zip(a, b)):
            d = first_difference(x, y)
            if d is not None:
                return [i] + d
    return []


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("old", nargs="?")
    ap.add_argument("new", nargs="?")
    ap.add_argument("--bars", type=int, default=260)
    ap.add_argument("--quick", action="store_true", help="fewer lengths per int option")
    ap.add_argument("--child", action="store_true", help=argparse.SUPPRESS)
    args = ap.parse_args()
    if args.child:
        sys.stdout.buffer.write(pickle.dumps(run_child(args.bars, args.quick)))
        return 0
    if not args.old or not args.new:
        ap.error("give the PYTHONPATH of the old build and of the new one")
    old = run_build(args.old, args.bars, args.quick)
    new = run_build(args.new, args.bars, args.quick)
    problems = []
    if old["classes"] != new["classes"]:
        problems.append(f"classes differ: {old['classes']} != {new['classes']}")
    keys = [k for k in old if k != "classes"]
    for k in sorted(set(new) - set(old) - {"classes"}, key=repr):
        problems.append(f"{k}: only in the new build")
    for k in keys:
        if k not in new:
            problems.append(f"{k}: only in the old build")
            continue
        where = first_difference(old[k], new[k])
        if where is not None:
            problems.append(f"{k} at {where}:\n    old {show(old[k])}\n    new {show(new[k])}")
    cases = len(keys)
    for p in problems[:50]:
        print(p)
    if len(problems) > 50:
        print(f"... and {len(problems) - 50} more")
    classes = len(old["classes"])
    print(
        f"{classes} classes, {cases} cases over {args.bars} bars: "
        + ("no difference" if not problems else f"{len(problems)} differ")
    )
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
