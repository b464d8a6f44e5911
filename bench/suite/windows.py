"""Every class whose step looks at a window of its history, `collect` at the
lengths 14, 50, 200 and 500 over the same bars, each beside the floor of the
list it returns, and at length 200 beside TA-Lib's function of the same
window plus `.tolist()`. The goals: a window's extreme or rank costs about
the same at any length, a sum over the window at most a few times more at
500 than at 14, and TA-Lib's classes at 200 within twice its time; and what
a window of 500 keeps besides its series, in native bytes per bar."""

import math

import numpy as np
import vuzad_core as vc
import _lib

from .bench import FLOAT_FLOOR
from .indicators import TUPLE_FLOOR, collect_held, tuple_list_maker
from .measure import Row, agree, best_of, ratio

LENGTHS = (14, 50, 200, 500)
PEER_LENGTH = 200
INT_FLOOR = "a list of n ints from an int64 array (ndarray.tolist())"

# What one group of classes keeps over its window, and the bound of its
# goal: collect at 500 against collect at 14.
EXTREME, RANK, SUM = "an extreme", "the percent rank", "a sum over the window"
BOUNDS = {EXTREME: 1.5, RANK: 2.0, SUM: 3.0}


def keyword(cls, suffix):
    """The keyword of `cls` whose script name is `suffix`."""
    params = [p.strip().split("=")[0] for p in cls.collect.__text_signature__[1:-1].split(",")[1:]]
    (found,) = [p for p in params if p.split("_", 2)[2] == suffix]
    return found


def src_and(cls, **options):
    """The collect arguments of a class fed the close: the source, and the
    option named `length` by each window option's script name."""

    def make(market, n):
        args = {keyword(cls, "src"): market.src} if "_src=" in cls.collect.__text_signature__ else {}
        for name, value in options.items():
            args[keyword(cls, name)] = n if value == "n" else value
        return args

    return make


# (label, class, what it keeps over its window, collect arguments for a length)
CLASSES = [
    ("highest", _lib.Incr_fn_highest_7a8c77, EXTREME),
    ("lowest", _lib.Incr_fn_lowest_fb69c1, EXTREME),
    ("highestbars", _lib.Incr_fn_highestbars_054f68, EXTREME),
    ("lowestbars", _lib.Incr_fn_lowestbars_52a2e9, EXTREME),
    ("donchian channel", _lib.Incr_fn_donchian_channel_9d2e10, EXTREME),
    ("williams %r", _lib.Incr_fn_williams_pct_r_73e9b8, EXTREME),
    ("aroon", _lib.Incr_fn_aroon_7db472, EXTREME),
    ("choppiness", _lib.Incr_fn_choppiness_index_d4614b, EXTREME),
    ("stochastic rsi", _lib.Incr_fn_stochastic_rsi_1581f9, EXTREME, {"stoch_length": "n"}),
    ("chande kroll stop", _lib.Incr_fn_chande_kroll_stop_5bcc8e, EXTREME, {"atr_length": "n", "stop_length": "n"}),
    ("connors rsi", _lib.Incr_fn_connors_rsi_91e451, RANK, {"roc_length": "n"}),
    ("wma", _lib.Incr_fn_wma_49031a, SUM),
    ("lwma", _lib.Incr_fn_lwma_84b5a6, SUM),
    ("hma", _lib.Incr_fn_hma_1e7088, SUM),
    ("fwma", _lib.Incr_fn_fwma_4b0527, SUM),
    ("coppock curve", _lib.Incr_fn_coppock_curve_b994ba, SUM, {"wma_length": "n"}),
    ("dev", _lib.Incr_fn_dev_ab5111, SUM),
    ("cci", _lib.Incr_fn_cci_9e5fac, SUM),
    ("stdev", _lib.Incr_fn_stdev_f596bf, SUM),
    ("bollinger bands", _lib.Incr_fn_bollinger_bands_32acba, SUM, {"length": "n", "mult": 2.0}),
    ("bollinger %b", _lib.Incr_fn_bollinger_bands_pct_b_6fc98c, SUM, {"length": "n", "mult": 2.0}),
    ("bollinger width", _lib.Incr_fn_bollinger_bands_width_8baf21, SUM, {"length": "n", "mult": 2.0}),
    ("relative volatility", _lib.Incr_fn_relative_volatility_index_b22a18, SUM),
]


def rows():
    for label, cls, kind, *options in CLASSES:
        yield label, cls, kind, src_and(cls, **(options[0] if options else {"length": "n"}))


def floor_maker(market, out):
    """How the least list of the shape of `out` is made, and its footnote."""
    if out and isinstance(out[0], tuple):
        return tuple_list_maker(out), TUPLE_FLOOR
    if any(isinstance(v, int) for v in out):
        ints = np.array([0 if v is None else v for v in out], dtype=np.int64)
        return ints.tolist, INT_FLOOR
    return market.close.tolist, FLOAT_FLOOR


def timed(bench, cls, args):
    """(seconds, result, floor seconds, floor key) of one collect, timed in
    alternation with the floor of its list; a case that takes seconds runs
    fewer times."""
    market = bench.market
    ours = floor = math.inf
    make_floor = key = out = None
    runs = bench.repeat
    i = 0
    while i < runs:
        t, out = best_of(1, lambda ind: ind.collect(**args), lambda: (cls(vc.Ctx(market.store)),))
        ours = min(ours, t)
        if make_floor is None:
            make_floor, key = floor_maker(market, out)
            if t > 1.0:
                runs = bench.slow_repeat
        floor = min(floor, best_of(1, make_floor)[0])
        i += 1
    return ours, out, floor, bench.floor_key(key + ", timed in alternation with the class")


# TA-Lib's function of the same window at length 200, beside the class:
# (label of ours, shown name, call on the market, how its arrays become our
# list's shape, comparison tolerance, first bar compared, note).
def hlc(m):
    return m.frame["high"].to_numpy(), m.frame["low"].to_numpy(), m.close


PEERS = [
    ("highest", "MAX", lambda t, m, n: t.MAX(m.close, n).tolist(), 0.0, "equal bar for bar"),
    ("lowest", "MIN", lambda t, m, n: t.MIN(m.close, n).tolist(), 0.0, "equal bar for bar"),
    (
        "williams %r",
        "WILLR",
        lambda t, m, n: t.WILLR(*hlc(m), n).tolist(),
        1e-9,
        "-100 (hh - close) / (hh - ll) against 100 (close - hh) / (hh - ll)",
    ),
    ("wma", "WMA", lambda t, m, n: t.WMA(m.close, n).tolist(), 1e-9, "TA-Lib keeps a running weighted sum"),
    (
        "stdev",
        "STDDEV",
        lambda t, m, n: t.STDDEV(m.close, n, 1.0).tolist(),
        1e-6,
        "population deviation; TA-Lib from running sums of x and x^2",
    ),
    (
        "bollinger bands",
        "BBANDS",
        lambda t, m, n: list(zip(*(a.tolist() for a in t.BBANDS(m.close, n, 2.0, 2.0, 0)[::2]))),
        1e-6,
        "upper and lower band as pairs: list(zip(upper.tolist(), lower.tolist()))",
    ),
    ("cci", "CCI", lambda t, m, n: t.CCI(*hlc(m), n).tolist(), 1e-6, "ours fed hlc3, TA-Lib's typical price"),
]


def peer_args(label, cls, make, market, n):
    if label == "cci":  # TA-Lib's CCI reads the typical price
        high, low, close = hlc(market)
        return {keyword(cls, "src"): (((high + low) + close) / 3.0).tolist(), keyword(cls, "length"): n}
    return make(market, n)


def compare(out, theirs, tolerance, start):
    if out and isinstance(out[0], tuple):
        checks = [
            agree([o[i] for o in out], [t[i] for t in theirs], start=start, rtol=tolerance, atol=tolerance)
            for i in range(len(out[0]))
        ]
        return min(checks, key=lambda c: (c.ok, -c.max_diff))
    return agree(out, theirs, start=start, rtol=tolerance, atol=tolerance)


def run(bench):
    market = bench.market
    talib = bench.peers.get("TA-Lib")
    peers = {p[0]: p for p in PEERS}
    for label, cls, kind, make in rows():
        times = {}
        for n in LENGTHS:
            ours, out, floor, key = timed(bench, cls, make(market, n))
            times[n] = ours
            row = bench.add(Row(f"{label}.collect({n})", market.n, ours, floor=floor, floor_key=key))
            if n == PEER_LENGTH and label in peers:
                _, name, call, tolerance, note = peers[label]
                row.peer = f"TA-Lib {name}({n}) + .tolist()"
                if talib is None:
                    row.peer_missing = "not installed"
                    bench.goal(f"{label}.collect({n}): at most 2x TA-Lib {name} + .tolist()", None, 2.0)
                    continue
                if label == "cci":
                    ours, out, _, _ = timed(bench, cls, peer_args(label, cls, make, market, n))
                    row.ours = ours
                    row.case = f"{label}.collect(hlc3, {n})"
                row.peer_value, theirs = best_of(bench.repeat, lambda: call(talib, market, n))
                row.check = compare(out, theirs, tolerance, n)
                row.notes.append(note)
                bench.goal(
                    f"{label}.collect({n}): at most 2x TA-Lib {name} + .tolist()", ratio(row.ours, row.peer_value), 2.0
                )
        bench.goal(
            f"{label}.collect: {kind}, length 500 at most {BOUNDS[kind]:g}x length 14",
            ratio(times[500], times[14]),
            BOUNDS[kind],
        )
    # What the window keeps besides the series of its input: at most a ring
    # of its length per call site, whatever the number of bars.
    key = bench.floor_key("one float of input history per bar (8 B): what any series keeps")
    for label, cls in (("highest", _lib.Incr_fn_highest_7a8c77), ("lowestbars", _lib.Incr_fn_lowestbars_52a2e9)):
        per_bar, how = collect_held(cls, market, (market.src, 500))
        case = f"{label}.collect(500): native bytes per bar"
        row = bench.add(Row(case, market.n, per_bar, unit="B/bar", floor=8.0, floor_key=key))
        row.notes.append(how)
        bench.goal(f"{case}: at most 9 B", per_bar, 9.0, unit="B/bar")
