"""Statistical built-ins: dev, stdev, tr, atr, rsi, cci."""
import math
import random

import pytest

import _lib
from vuzad_core import Ctx, Ohlcv, OhlcvBar

NAN = math.nan
INF = math.inf

DEV = _lib.Incr_fn_dev_ab5111
TR = _lib.Incr_fn_tr_658b6c
ATR = _lib.Incr_fn_atr_ffd7a8
RSI = _lib.Incr_fn_rsi_d030be
CCI = _lib.Incr_fn_cci_9e5fac
STDEV = _lib.Incr_fn_stdev_f596bf


def ctx_of(count):
    return Ctx(Ohlcv.from_bars([OhlcvBar(open=1.0, high=2.0, low=0.5, close=1.5, volume=10.0)] * count))


def bars_ctx(rows):
    """Bars from (high, low, close) rows."""
    return Ctx(Ohlcv.from_bars([OhlcvBar(open=c, high=h, low=lo, close=c, volume=1.0) for h, lo, c in rows]))


def collect(cls, src, *options):
    return cls(ctx_of(len(src))).collect(src, *options)


def same(actual, expected, rel=0.0):
    assert len(actual) == len(expected)
    for i, (a, b) in enumerate(zip(actual, expected)):
        assert isinstance(a, float), f"evaluation {i}: {a!r}"
        if math.isnan(b):
            assert math.isnan(a), f"evaluation {i}: {a!r}"
        else:
            assert a == b or math.isclose(a, b, rel_tol=rel, abs_tol=rel), f"evaluation {i}: {a!r} != {b!r}"


# The keywords of `next` and `collect` with their numbers; a series input
# shows "=...", an option "=None".
@pytest.mark.parametrize("cls, signature", [
    (DEV, "($self, _6700_src=..., _6701_length=None)"),
    (TR, "($self, _6703_handle_na=None)"),
    (ATR, "($self, _6705_length=None)"),
    (RSI, "($self, _6707_src=..., _6708_length=None)"),
    (CCI, "($self, _6710_src=..., _6711_length=None)"),
    (STDEV, "($self, _6713_src=..., _6714_length=None, _6715_biased=None)"),
])
def test_text_signatures(cls, signature):
    assert cls.next.__text_signature__ == cls.collect.__text_signature__ == signature


@pytest.mark.parametrize("cls, src, options, expected", [
    (DEV, [1, 2, 3, 4], (3,), [NAN, NAN, 0.6666666666666666, 0.6666666666666666]),
    (DEV, [1, 2, 3, NAN, 5, 6, 7], (3,), [NAN, NAN, 0.6666666666666666, NAN, NAN, NAN, 0.6666666666666666]),
    (DEV, [1, 2, 3], (0,), [NAN, NAN, NAN]),
    (DEV, [1, 2, 3], (-2,), [NAN, NAN, NAN]),
    (STDEV, [1, 2, 3, 4], (3,), [15.0, 15.0, 0.816496580927726, 0.816496580927726]),
    (STDEV, [1, 2, 3, 4], (3, True), [15.0, 15.0, 0.816496580927726, 0.816496580927726]),
    (STDEV, [1, 2, 3, 4], (3, False), [18.371173070873837, 18.371173070873837, 1.0, 1.0]),
    # deviations between 1e-10 and 1e-4 count as 15
    (STDEV, [1.0, 1.0, 1.00005], (3,), [15.0, 15.0, 15.0]),
    (STDEV, [2.5, 2.5, 2.5, 2.5], (3,), [15.0, 15.0, 0.0, 0.0]),
    # a NaN inside the window counts as 15 (the mean takes it as 0)
    (STDEV, [3, 3, NAN], (2,), [15.0, 0.0, math.sqrt(((15.0 * 15.0) + (3 - 1.5) ** 2) / 2)]),
    # n = 1 unbiased divides by 0; n <= 0 reaches into the future
    (STDEV, [1, NAN], (1, False), [NAN, INF]),
    (STDEV, [1, 2], (0,), [INF, INF]),
    (STDEV, [1, 2], (0, False), [NAN, NAN]),
    (STDEV, [1, 2], (-3,), [NAN, NAN]),
    # even where the current term is 0 the future rounds keep the quotient negative
    (STDEV, [0, 0], (-1,), [NAN, NAN]),
    (STDEV, [1, 2], (-2**63,), [NAN, NAN]),
    # windows far beyond the history: only warm-up terms
    (STDEV, [1, 2, 3], (10**12,), [15.0, 15.0, 15.0]),
    (STDEV, [1, 2], (10**12, False), [math.sqrt(225.0 * 10**12 / (10**12 - 1))] * 2),
    (RSI, [1, 2, 3, 2], (2,), [NAN, NAN, 100.0, 50.0]),
    (RSI, [4, 4, 4, 4], (2,), [NAN, NAN, NAN, NAN]),
    (CCI, [1, 2, 3], (3,), [NAN, NAN, 100.00000000000001]),
    (CCI, [2, 2, 2], (3,), [NAN, NAN, NAN]),
    (CCI, [1, 2, 3, 4], (0,), [NAN, NAN, NAN, NAN]),
])
def test_worked_cases(cls, src, options, expected):
    same(collect(cls, src, *options), expected)


@pytest.mark.parametrize("cls", [DEV, STDEV, RSI, CCI])
def test_default_length_is_14(cls):
    src = [float(i % 5) for i in range(40)]
    given = collect(cls, src, 14)
    same(collect(cls, src), given)
    same(collect(cls, src, None), given)


def test_stdev_biased_none_is_true():
    src = [1.0, 4.0, 2.0, 8.0]
    same(collect(STDEV, src, 3, None), collect(STDEV, src, 3, True))


@pytest.mark.parametrize("rows, options, expected", [
    # the first bar falls back to high − low (NaN when handle_na is false)
    ([(10, 8, 9), (15, 14, 14.5)], (), [2.0, 6.0]),
    ([(10, 8, 9), (15, 14, 14.5)], (None,), [2.0, 6.0]),
    ([(10, 8, 9), (15, 14, 14.5)], (False,), [NAN, 6.0]),
    ([(10, 8, 9), (8, 5, 6)], (), [2.0, 4.0]),
    # a NaN on the previous bar falls back as on the first bar
    ([(10, 8, NAN), (15, 14, 14.5)], (), [2.0, 1.0]),
    ([(10, 8, NAN), (15, 14, 14.5)], (False,), [NAN, NAN]),
    # a NaN on the current bar: NaN, never the other side of the maximum
    ([(10, 8, 9), (NAN, 14, 14.5)], (), [2.0, NAN]),
])
def test_true_range(rows, options, expected):
    same(TR(bars_ctx(rows)).collect(*options), expected)


def test_atr_worked_case():
    # true ranges 2, 2, 6
    rows = [(10, 8, 9), (11, 9, 10), (16, 10, 15)]
    same(ATR(bars_ctx(rows)).collect(2), [NAN, 2.0, 4.0])
    same(ATR(bars_ctx(rows)).collect(), [NAN, NAN, NAN])


# ---- against whole-window references ----

def back(xs, i, k):
    return xs[i - k] if 0 <= k <= i else NAN


def nz(v):
    return 0.0 if math.isnan(v) else v


def ref_sma(xs, i, n):
    if sum(1 for x in xs[:i + 1] if not math.isnan(x)) < n:
        return NAN
    return math.fsum(nz(back(xs, i, j)) for j in range(n)) / n


def ref_dev(xs, i, n):
    m = ref_sma(xs, i, n)
    terms = [abs(back(xs, i, j) - m) for j in range(n)]
    return NAN if any(math.isnan(t) for t in terms) else math.fsum(terms) / n


def ref_stdev(xs, i, n, biased):
    m = ref_sma(xs, i, n)
    acc = 0.0
    for j in range(n):
        d = back(xs, i, j) - m
        t = 0.0 if abs(d) <= 1e-10 else (d if abs(d) > 1e-4 else 15.0)
        acc += t * t
    return math.sqrt(acc / (n if biased else n - 1))


def ref_cci(xs, i, n):
    return (xs[i] - ref_sma(xs, i, n)) / (0.015 * ref_dev(xs, i, n))


def ref_rma(xs, n):
    """The running average: seeded by the simple average on evaluation n and
    after every NaN result; the seed's window sum moves only when it is used."""
    out, prev, seen, valid, total = [], NAN, 0, 0, 0.0
    for i, x in enumerate(xs):
        seen += 1
        if seen < n or math.isnan(prev):
            valid += 0 if math.isnan(x) else 1
            total = total + nz(x) - nz(back(xs, i, n))
            r = NAN if valid < n else total / n
        else:
            r = NAN if math.isnan(x) else (1.0 - 1.0 / n) * prev + (1.0 / n) * x
        out.append(r)
        prev = r
    return out


def ref_true_ranges(rows):
    out = []
    for i, (h, lo, _) in enumerate(rows):
        prev = rows[i - 1] if i else (NAN, NAN, NAN)
        if any(math.isnan(v) for v in prev):
            out.append(h - lo)
        else:
            c1 = prev[2]
            parts = [h - lo, abs(h - c1), abs(lo - c1)]
            out.append(NAN if any(math.isnan(p) for p in parts) else max(parts))
    return out


def ref_rsi(xs, n):
    moves = [back(xs, i, 0) - back(xs, i, 1) for i in range(len(xs))]
    ups = [NAN if math.isnan(m) else max(m, 0.0) for m in moves]
    downs = [NAN if math.isnan(m) else max(-m, 0.0) for m in moves]
    out = []
    for u, d in zip(ref_rma(ups, n), ref_rma(downs, n)):
        if math.isnan(u) or math.isnan(d) or u == d == 0:
            out.append(NAN)
        else:
            out.append(100.0 if d == 0 else 100.0 - 100.0 / (1.0 + u / d))
    return out


def walk(seed, count=250):
    """(high, low, close) rows of a random walk with gaps and flat stretches,
    and a source series with gaps."""
    rng = random.Random(seed)
    rows, src, close = [], [], 100.0
    for _ in range(count):
        if rng.random() < 0.1:
            h = lo = close
        else:
            close += rng.gauss(0.0, 1.0)
            h, lo = close + abs(rng.gauss(0.0, 0.5)), close - abs(rng.gauss(0.0, 0.5))
        row = [h, lo, close]
        if rng.random() < 0.04:
            row[rng.randrange(3)] = NAN
        rows.append(tuple(row))
        src.append(NAN if rng.random() < 0.04 else close)
    return rows, src


LENGTHS = [1, 2, 5, 14, 30]


@pytest.mark.parametrize("n", LENGTHS)
def test_dev_cci_stdev_match_reference(n):
    _, src = walk(seed=n)
    rng = range(len(src))
    same(collect(DEV, src, n), [ref_dev(src, i, n) for i in rng], rel=1e-9)
    # where the window is flat the running mean may miss the value by a few
    # ulps, turning 0 / 0 into an infinity: compared elsewhere only
    cci = collect(CCI, src, n)
    kept = [i for i in rng if ref_dev(src, i, n) != 0.0]
    assert n == 1 or len(kept) > len(src) // 2
    same([cci[i] for i in kept], [ref_cci(src, i, n) for i in kept], rel=1e-9)
    same(collect(STDEV, src, n), [ref_stdev(src, i, n, True) for i in rng], rel=1e-9)
    if n > 1:
        same(collect(STDEV, src, n, False), [ref_stdev(src, i, n, False) for i in rng], rel=1e-9)


@pytest.mark.parametrize("n", LENGTHS)
def test_tr_atr_rsi_match_reference(n):
    rows, src = walk(seed=100 + n)
    same(TR(bars_ctx(rows)).collect(), ref_true_ranges(rows))
    same(ATR(bars_ctx(rows)).collect(n), ref_rma(ref_true_ranges(rows), n), rel=1e-12)
    same(collect(RSI, src, n), ref_rsi(src, n), rel=1e-12)
