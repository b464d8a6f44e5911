"""Sums over a window in `collect`, where blocks of bars are evaluated
together: every result, and the state later calls read, as a loop of `next`
gives it, whatever drives the object."""

import math
import random

import pytest

import _lib
from conftest import assert_matches_reference, assert_same
from references import random_walk, stdev, wma
from test_bands import ref_bands, ref_pct_b, ref_rvi, ref_width
from test_momentum import coppock_reference
from test_statistics import ref_cci, ref_dev
from test_weighted import ref_fwma, ref_hma
from vuzad_core import Ctx, Ohlcv, OhlcvBar

NAN = math.nan
INF = math.inf

# (id, class, options after the length)
CASES = [
    ("wma", _lib.Incr_fn_wma_49031a, ()),
    ("lwma", _lib.Incr_fn_lwma_84b5a6, ()),
    ("hma", _lib.Incr_fn_hma_1e7088, ()),
    ("fwma", _lib.Incr_fn_fwma_4b0527, ()),
    ("coppock", _lib.Incr_fn_coppock_curve_b994ba, ()),
    ("dev", _lib.Incr_fn_dev_ab5111, ()),
    ("cci", _lib.Incr_fn_cci_9e5fac, ()),
    ("stdev", _lib.Incr_fn_stdev_f596bf, ()),
    ("stdev-unbiased", _lib.Incr_fn_stdev_f596bf, (False,)),
    ("bands", _lib.Incr_fn_bollinger_bands_32acba, ()),
    ("width", _lib.Incr_fn_bollinger_bands_width_8baf21, (1.5,)),
    ("pct_b", _lib.Incr_fn_bollinger_bands_pct_b_6fc98c, ()),
    ("rvi", _lib.Incr_fn_relative_volatility_index_b22a18, ()),
]
PARAMS = [pytest.param(cls, options, id=name) for name, cls, options in CASES]

# More bars than a block holds, so that blocks follow the warm-up.
COUNT = 700
BLOCK = 256


def trouble(count=COUNT, seed=25):
    """A walk with NaN holes, flat stretches, signed zeros, stretches of very
    large, very small and scattered magnitudes, and infinities near the end
    (a running sum stays NaN from the first one on)."""
    rng = random.Random(seed)
    x, out = 100.0, []
    for i in range(count):
        x += rng.gauss(0.0, 1.0)
        v = {1: 100.0, 3: x * 1e12, 4: x * 1e-12, 5: x * 2.0 ** rng.uniform(-20, 20)}.get((i // 40) % 6, x)
        if i % 37 == 5:
            v = NAN
        elif i % 53 == 7:
            v = -0.0
        elif i > count - 40 and i % 9 == 0:
            v = INF if i % 2 else -INF
        out.append(v)
    return out


SRC = trouble()
BAR = OhlcvBar(open=1.0, high=2.0, low=0.5, close=1.5, volume=10.0)


def store_of(count):
    return Ohlcv.from_bars([BAR] * count)


def next_loop(cls, src, length, options):
    ctx = Ctx(store_of(len(src)))
    ind = cls(ctx)
    out = []
    while ctx.next() is not None:
        out.append(ind.next(src[ctx.bar_index], length, *options))
    return out


@pytest.mark.parametrize("length", [1, 2, 14, BLOCK - 1, BLOCK, BLOCK + 1, COUNT, COUNT + 1, 0, -1, None])
@pytest.mark.parametrize("cls, options", PARAMS)
def test_collect_equals_a_next_loop(cls, options, length):
    got = cls(Ctx(store_of(COUNT))).collect(SRC, length, *options)
    assert_same(got, next_loop(cls, SRC, length, options))


# ---- against whole-window references ----


def walk():
    closes = [row[3] for row in random_walk(33, count=600, gap_rate=0.03, flat_rate=0.0)]
    return [-0.0 if i % 50 == 9 else x for i, x in enumerate(closes)]


WALK_SRC = walk()


def linear(xs, n):
    return [wma(xs, i, n) for i in range(len(xs))]


REFERENCES = {
    "wma": linear,
    "lwma": linear,
    "hma": ref_hma,
    "fwma": lambda xs, n: [ref_fwma(xs, i, n) for i in range(len(xs))],
    "coppock": lambda xs, n: coppock_reference(xs, n, 14, 11),
    "dev": lambda xs, n: [ref_dev(xs, i, n) for i in range(len(xs))],
    "cci": lambda xs, n: [ref_cci(xs, i, n) for i in range(len(xs))],
    "stdev": lambda xs, n: [stdev(xs, i, n) for i in range(len(xs))],
    "stdev-unbiased": lambda xs, n: [stdev(xs, i, n, biased=False) for i in range(len(xs))],
    "bands": lambda xs, n: ref_bands(xs, n),
    "width": lambda xs, n: ref_width(xs, n, 1.5),
    "pct_b": lambda xs, n: ref_pct_b(xs, n),
    "rvi": lambda xs, n: ref_rvi(xs, n, count=len(xs)),
}


@pytest.mark.parametrize("length", [2, 5, BLOCK + 1])
@pytest.mark.parametrize("name, cls, options", [pytest.param(*case, id=case[0]) for case in CASES])
def test_collect_matches_the_whole_window_reference(name, cls, options, length):
    got = cls(Ctx(store_of(len(WALK_SRC)))).collect(WALK_SRC, length, *options)
    assert_matches_reference(got, REFERENCES[name](WALK_SRC, length))


# ---- driving modes ----


def drive(cls, options, plan, replay):
    """The results of a plan of calls on two objects sharing one cursor; with
    `replay`, each collect is replaced by a loop of next over the same bars."""
    store = store_of(300)
    ctx = Ctx(store)
    objects = [cls(ctx), cls(ctx.ref())]
    out = []

    def evaluate(who, length):
        out.append(objects[who].next(SRC[ctx.bar_index], length, *options))

    for op, *args in plan:
        if op == "next":
            who, lengths = args
            for length in lengths:
                ctx.next()
                evaluate(who, length)
        elif op == "collect":
            who, length = args
            if replay:
                while ctx.next() is not None:
                    evaluate(who, length)
            else:
                out.extend(objects[who].collect(SRC, length, *options))
        elif op == "push":
            store.push_many([BAR] * args[0])
        elif op == "pop":
            store.pop()
        elif op == "reset":
            ctx.reset()
    return out


def plans(n):
    changing = [(n, 3, None, BLOCK + 1, 1, 0, -1, 2)[(i // 7) % 8] for i in range(290)]
    return {
        # blocks that start and end mid-window, after a warm-up in next
        "collect after next": [("next", 0, [n] * 37), ("collect", 0, n), ("push", 400), ("collect", 0, n)],
        "lengths changed between next calls": [
            ("next", 0, changing),
            ("collect", 0, n),
            ("push", 300),
            ("collect", 0, 7),
        ],
        "store edits between collects": [
            ("collect", 0, n),
            ("push", 250),
            ("collect", 0, n),
            ("pop",),
            ("pop",),
            ("push", 20),
            ("collect", 0, n),
            ("reset",),
            ("push", 100),
            ("collect", 0, n),
        ],
        "shared cursor": [
            ("next", 0, [n] * 120),
            ("next", 1, [n] * 5),
            ("collect", 1, n),
            ("reset",),
            ("next", 0, [n] * 3),
            ("collect", 0, n),
            ("push", 300),
            ("collect", 1, n),
        ],
        "repeated evaluation of one bar": [
            ("next", 0, [n] * 100),
            ("collect", 0, n),
            ("collect", 0, n),
            ("next", 0, [n] * 2),
            ("push", 200),
            ("collect", 0, n),
        ],
    }


@pytest.mark.parametrize("mode", list(plans(1)))
@pytest.mark.parametrize("length", [2, 14, BLOCK + 1])
@pytest.mark.parametrize("cls, options", PARAMS)
def test_driving_modes(cls, options, length, mode):
    plan = plans(length)[mode]
    assert_same(drive(cls, options, plan, replay=False), drive(cls, options, plan, replay=True))


# ---- the squared deviation's limit ----


def above(x):
    return math.nextafter(x, INF)


@pytest.mark.parametrize(
    "spread",
    [2e-10, above(2e-10), math.nextafter(2e-10, 0.0), above(above(2e-10)), 2e-20, 0.0],
    ids=["at", "above", "below", "two-above", "tiny", "none"],
)
def test_squared_deviation_limit(spread):
    # Values alternating 0 and `spread` over a length of 2: every window's
    # mean is exactly spread / 2, so each deviation is ± spread / 2, which
    # counts as 0 up to 1e-10 and as itself beyond it, in the lanes of
    # collect and in the one-bar step of next alike.
    src = [0.0 if i % 2 == 0 else spread for i in range(COUNT)]
    expected = [stdev(src, i, 2) for i in range(COUNT)]
    assert expected[COUNT - 1] == (0.0 if spread <= 2e-10 else spread / 2)
    assert_same(_lib.Incr_fn_stdev_f596bf(Ctx(store_of(COUNT))).collect(src, 2), expected)
    assert_same(next_loop(_lib.Incr_fn_stdev_f596bf, src, 2, ()), expected)
