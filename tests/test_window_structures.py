"""The window extremes and the Connors rank over long windows, where each call
site keeps candidates or an ordered window instead of rescanning: every class
built on them against a plain rescan in Python, `collect` against a `next`
loop, and the driving modes that make the kept state stale (lengths that
change between calls, a reset, a shared cursor, two evaluations on one bar,
store edits)."""

import math
import random

import pytest

import _lib
import vuzad_core as vc
from conftest import assert_matches_reference, assert_same, assert_values, collect_rows, same
from references import WALK, div, isnan, rsi
from test_bands import ref_chande, ref_chop
from test_range_rsi import CLOSE, HIGH, LOW, SRC, aroon_reference, stoch_rsi_reference, streaks, williams_reference

NAN, INF = math.nan, math.inf

HIGHESTBARS = _lib.Incr_fn_highestbars_054f68
LOWESTBARS = _lib.Incr_fn_lowestbars_52a2e9
HIGHEST = _lib.Incr_fn_highest_7a8c77
LOWEST = _lib.Incr_fn_lowest_fb69c1
DONCHIAN = _lib.Incr_fn_donchian_channel_9d2e10
WILLIAMS = _lib.Incr_fn_williams_pct_r_73e9b8
AROON = _lib.Incr_fn_aroon_7db472
CONNORS = _lib.Incr_fn_connors_rsi_91e451


def troubled(seed, count):
    """Values on an integer grid (ties recur) with flat stretches, NaN holes,
    signed zeros and infinities."""
    rng = random.Random(seed)
    out, level = [], 0.0
    for i in range(count):
        r = rng.random()
        if i % 41 in range(12, 24) and out:
            out.append(out[-1])
        elif r < 0.08:
            out.append(NAN)
        elif r < 0.14:
            out.append(rng.choice([0.0, -0.0]))
        elif r < 0.17:
            out.append(rng.choice([INF, -INF]))
        else:
            level = float(round(level + rng.gauss(0.0, 1.5)))
            out.append(level)
    return out


COUNT = 150
SRC_T = troubled(1, COUNT)
HIGH_T = troubled(2, COUNT)
LOW_T = troubled(3, COUNT)
# (high, low, close) of each bar: what one evaluation of any class here reads.
BARS_T = list(zip(HIGH_T, LOW_T, SRC_T))


def store_of(bars):
    return vc.Ohlcv.from_bars([vc.OhlcvBar(open=c, high=h, low=lo, close=c, volume=1.0) for h, lo, c in bars])


# ---- the plain rescan ----


def scan(xs, n, highest):
    """The offset scan on the last element of `xs`, called once per element:
    the script loop over the offsets 1 … n − 1 (for n ≤ 0: 1, then 0),
    skipping offsets the history does not hold and NaN values, taking a value
    at or beyond the extreme so far."""
    size = len(xs)
    if size < n:
        return None
    if n == 1:
        return 0
    best, extreme = 0, xs[-1]
    for k in range(1, n) if n >= 2 else (1, 0):
        if k >= size or isnan(xs[-1 - k]):
            continue
        v = xs[-1 - k]
        if (v >= extreme) if highest else (v <= extreme):
            best, extreme = k, v
    return -best


def value(xs, n, highest):
    offset = scan(xs, n, highest)
    return NAN if offset is None else xs[-1 + offset]


def aroon_line(offset, n):
    return NAN if offset is None else div(float((n + offset) * 100), float(n))


def column(h, i):
    return [bar[i] for bar in h]


# Per class: its length keyword, its default, and its result on the last of
# the evaluated bars `h` (each a (high, low, src) tuple) for a length n.
SCANNED = {
    "highestbars": (HIGHESTBARS, "_6666_length", 14, lambda h, n: scan(column(h, 2), n, True)),
    "lowestbars": (LOWESTBARS, "_6669_length", 14, lambda h, n: scan(column(h, 2), n, False)),
    "highest": (HIGHEST, "_6672_length", 14, lambda h, n: value(column(h, 2), n, True)),
    "lowest": (LOWEST, "_6675_length", 14, lambda h, n: value(column(h, 2), n, False)),
    "donchian": (
        DONCHIAN,
        "_6794_length",
        20,
        lambda h, n: (
            value(column(h, 0), n, True),
            value(column(h, 1), n, False),
            0.5 * (value(column(h, 1), n, False) + value(column(h, 0), n, True)),
        ),
    ),
    "williams": (
        WILLIAMS,
        "_6859_length",
        14,
        lambda h, n: div(
            100.0 * (h[-1][2] - value(column(h, 0), n, True)),
            value(column(h, 0), n, True) - value(column(h, 1), n, False),
        ),
    ),
    "aroon": (
        AROON,
        "_6717_length",
        14,
        lambda h, n: (aroon_line(scan(column(h, 0), n + 1, True), n), aroon_line(scan(column(h, 1), n + 1, False), n)),
    ),
}
SRC_KEYWORDS = {
    "highestbars": "_6665_src",
    "lowestbars": "_6668_src",
    "highest": "_6671_src",
    "lowest": "_6674_src",
    "donchian": "_6793_src",
    "williams": "_6858_src",
}


def reference(name, history, lengths):
    """The class's result on each evaluation, the evaluated bars and lengths
    given evaluation by evaluation."""
    _, _, default, one = SCANNED[name]
    return [one(history[: i + 1], default if n is None else n) for i, n in enumerate(lengths)]


def next_one(name, ind, bar, n):
    src = SRC_KEYWORDS.get(name)
    return ind.next(**({src: bar[2]} if src else {}), **{SCANNED[name][1]: n})


LENGTHS = [1, 2, 31, 32, 33, 50, COUNT - 1, COUNT, COUNT + 1, 0, -1, None]


@pytest.mark.parametrize("length", LENGTHS)
@pytest.mark.parametrize("name", SCANNED)
def test_collect_next_and_the_rescan_agree(name, length):
    cls, keyword, _, _ = SCANNED[name]
    src = SRC_KEYWORDS.get(name)
    collected = cls(vc.Ctx(store_of(BARS_T))).collect(**({src: SRC_T} if src else {}), **{keyword: length})
    ctx = vc.Ctx(store_of(BARS_T))
    ind = cls(ctx)
    by_next = []
    for bar in BARS_T:
        ctx.next()
        by_next.append(next_one(name, ind, bar, length))
    expected = reference(name, BARS_T, [length] * COUNT)
    assert_same(collected, expected)
    assert_same(by_next, expected)


# Lengths for a `next` loop: runs of one length long enough for the kept
# state to serve, broken by others, by lengths it does not serve and by na.
CHANGING = [40] * 30 + [3, 40, 41, 40, 40, None, 40, 0, 40, -1] + [33] * 20 + [80, 40] * 10 + [COUNT] * 3 + [40] * 27


@pytest.mark.parametrize("name", SCANNED)
def test_lengths_changing_between_next_calls(name):
    ctx = vc.Ctx(store_of(BARS_T))
    ind = SCANNED[name][0](ctx)
    got = []
    for bar, n in zip(BARS_T, CHANGING):
        ctx.next()
        got.append(next_one(name, ind, bar, n))
    assert_same(got, reference(name, BARS_T, CHANGING[:COUNT]))


@pytest.mark.parametrize("name", ["highestbars", "lowest", "williams", "aroon"])
def test_driving_modes_continue_one_history_per_object(name):
    cls, keyword, _, _ = SCANNED[name]
    src = SRC_KEYWORDS.get(name)
    n = 40
    store = store_of(BARS_T[:60])
    ctx = vc.Ctx(store)
    a, b = cls(ctx), cls(ctx.ref())
    seen_a, got_a, seen_b, got_b = [], [], [], []

    def collect(ind, seen, got, first, last):
        got += ind.collect(**({src: SRC_T} if src else {}), **{keyword: n})
        seen += BARS_T[first:last]

    def step(ind, seen, got, bar):
        got.append(next_one(name, ind, bar, n))
        seen.append(bar)

    collect(a, seen_a, got_a, 0, 60)
    # A reset: the history continues with the same bars again.
    ctx.reset()
    collect(a, seen_a, got_a, 0, 60)
    # Store edits: bars pushed after the cursor are evaluated; bars replaced
    # behind it are not, and the history keeps what was evaluated.
    store.push_many([vc.OhlcvBar(open=c, high=h, low=lo, close=c, volume=1.0) for h, lo, c in BARS_T[60:100]])
    collect(a, seen_a, got_a, 60, 100)
    for _ in range(5):
        store.pop()
    store.push_many([vc.OhlcvBar(open=0.0, high=0.0, low=0.0, close=0.0, volume=1.0)] * 5)
    assert a.collect(**({src: SRC_T} if src else {}), **{keyword: n}) == []
    # A shared cursor: b evaluates every other bar, a every bar and twice on
    # some, each object on its own history.
    ctx.reset()
    for i in range(90):
        ctx.next()
        bar = BARS_T[i]
        step(a, seen_a, got_a, bar)
        if i % 7 == 3:
            step(a, seen_a, got_a, bar)
        if i % 2:
            step(b, seen_b, got_b, bar)
    assert_same(got_a, reference(name, seen_a, [n] * len(seen_a)))
    assert_same(got_b, reference(name, seen_b, [n] * len(seen_b)))


# ---- the composites of the scans and the rank over long windows ----


def connors_reference(src, n_c, bar_indices):
    """Connors RSI with defaults 3 and 2 and the rank of the previous n_c
    rates of change at or below the current one, gated by the bar index of
    each evaluation."""
    a, b = rsi(src, 3), rsi(streaks(src), 2)
    rates = [div(100.0 * (x - src[i - 1]), src[i - 1]) if i else NAN for i, x in enumerate(src)]
    out = []
    for i, bar_index in enumerate(bar_indices):
        rank = NAN
        if n_c >= 1 and bar_index >= n_c and not isnan(rates[i]):
            rank = 100.0 * sum(1 for k in range(1, n_c + 1) if i - k >= 0 and rates[i - k] <= rates[i]) / n_c
        out.append(((a[i] + b[i]) + rank) / 3.0)
    return out


WALK_LENGTHS = [32, 64, 65, 150, len(WALK) - 1, len(WALK), len(WALK) + 1]


@pytest.mark.parametrize("length", WALK_LENGTHS)
@pytest.mark.parametrize(
    "cls, kwargs, ref",
    [
        pytest.param(
            WILLIAMS,
            lambda n: dict(_6858_src=SRC, _6859_length=n),
            lambda n: williams_reference(SRC, HIGH, LOW, n),
            id="williams",
        ),
        pytest.param(
            _lib.Incr_fn_stochastic_rsi_1581f9,
            lambda n: dict(_6820_src=SRC, _6821_stoch_length=n),
            lambda n: stoch_rsi_reference(SRC, n, 14, 3, 3),
            id="stochastic-rsi",
        ),
        pytest.param(AROON, lambda n: dict(_6717_length=n), lambda n: aroon_reference(HIGH, LOW, n), id="aroon"),
        pytest.param(_lib.Incr_fn_choppiness_index_d4614b, lambda n: dict(_6772_length=n), ref_chop, id="choppiness"),
        pytest.param(
            _lib.Incr_fn_chande_kroll_stop_5bcc8e,
            lambda n: dict(_6761_atr_length=n, _6763_stop_length=n),
            lambda n: ref_chande(n, 1.0, n),
            id="chande-kroll",
        ),
        pytest.param(
            CONNORS,
            lambda n: dict(_6779_src=SRC, _6782_roc_length=n),
            lambda n: connors_reference(SRC, n, range(len(SRC))),
            id="connors",
        ),
    ],
)
def test_long_windows_match_the_whole_window_reference(cls, kwargs, ref, length):
    collected = collect_rows(cls, WALK, **kwargs(length))
    ctx = vc.Ctx(store_of(list(zip(HIGH, LOW, CLOSE))))
    ind = cls(ctx)
    by_next = []
    for i in range(len(WALK)):
        ctx.next()
        by_next.append(ind.next(**{k: v[i] if isinstance(v, list) else v for k, v in kwargs(length).items()}))
    assert same(collected, by_next)
    assert_matches_reference(collected, ref(length))


# The troubled values without infinities, whose RSI the reference cannot
# take; their rates of change still have long runs of 0, both zeros, NaN and
# infinities (a move from 0).
SRC_FINITE = [NAN if math.isinf(x) else x for x in SRC_T]
FINITE_ROWS = [(c, c, c) for c in SRC_FINITE]


@pytest.mark.parametrize("n_c", [64, 100, COUNT - 1, COUNT, COUNT + 1])
def test_connors_rank_over_ties_zeros_and_infinities(n_c):
    collected = CONNORS(vc.Ctx(store_of(FINITE_ROWS))).collect(SRC_FINITE, None, None, n_c)
    assert_values(collected, connors_reference(SRC_FINITE, n_c, range(COUNT)), rel=1e-9, abs_=1e-9)


def test_connors_rank_across_resets_repeats_and_changing_lengths():
    ctx = vc.Ctx(store_of(FINITE_ROWS))
    ind = CONNORS(ctx)
    seen, indices, lengths, got = [], [], [], []
    got += ind.collect(SRC_FINITE, None, None, 70)
    seen += SRC_FINITE
    indices += range(COUNT)
    lengths += [70] * COUNT
    ctx.reset()
    pattern = [70] * 20 + [64, 70, 100, 70, 70, 3, 70] + [90] * 20
    for i, n in enumerate(pattern * 2):
        if i % 9 != 4:  # else a second evaluation of the same bar
            ctx.next()
        got.append(ind.next(SRC_FINITE[ctx.bar_index], None, None, n))
        seen.append(SRC_FINITE[ctx.bar_index])
        indices.append(ctx.bar_index)
        lengths.append(n)
    expected = [connors_reference(seen[: i + 1], n, indices[: i + 1])[-1] for i, n in enumerate(lengths)]
    assert_values(got, expected, rel=1e-9, abs_=1e-9)


def test_ties_keep_the_oldest_bar_and_its_zero_sign_over_a_long_window():
    src = [-0.0] + [0.0] * 39 + [-1.0] * 10
    store = store_of([(x, x, x) for x in src])
    assert HIGHESTBARS(vc.Ctx(store)).collect(src, 40)[39:] == [-39] * 11
    got = HIGHEST(vc.Ctx(store)).collect(src, 40)
    assert [math.copysign(1.0, v) for v in got[39:41]] == [-1.0, 1.0]
