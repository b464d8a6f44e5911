"""Slow references of the building blocks the indicators share, the script's
value rules they follow, and the bars they are checked on: six hand-made bars
and a random walk with gaps.

The references recompute every bar from the raw inputs: sums and averages over
the whole window, extremes by scanning it. Only the exponential and running
averages keep state, because their recursion is the rule itself.
"""

import math
import random

NAN = math.nan

# (open, high, low, close, volume), oldest first.
SIX_BARS = [
    (10.0, 11.0, 9.0, 10.0, 100.0),
    (10.0, 12.0, 10.0, 11.0, 200.0),
    (11.0, 13.0, 11.0, 12.0, 300.0),
    (12.0, 16.0, 12.0, 15.0, 400.0),
    (15.0, 18.0, 15.0, 17.0, 500.0),
    (17.0, 17.0, 11.0, 12.0, 600.0),
]


def random_walk(seed, count=300, gap_rate=0.03, flat_rate=0.03, *, start=100.0, scale=1.0, grid=None, still_rate=0.0):
    """Bars of a seeded random walk. A few fields are NaN (gaps), and a few bars
    are flat (open = high = low = close), which meets the indicators' guards.

    `scale` sizes the moves from `start`. With a `grid`, opens and closes are
    rounded to its multiples, so that equal values recur (ties); a bar is
    still at `still_rate`: every price is the previous close, which makes flat
    stretches of closes. Gaps are drawn after, so a still bar can have them."""
    rng = random.Random(seed)

    def snap(v):
        return v if grid is None else round(v / grid) * grid

    rows = []
    close = start
    for _ in range(count):
        if still_rate and rng.random() < still_rate:
            row = [close] * 4
        else:
            open_ = snap(close + rng.gauss(0.0, 0.5 * scale))
            close = snap(open_ + rng.gauss(0.0, scale))
            if rng.random() < flat_rate:
                row = [open_, open_, open_, open_]
                close = open_
            else:
                row = [
                    open_,
                    max(open_, close) + abs(rng.gauss(0.0, 0.7 * scale)),
                    min(open_, close) - abs(rng.gauss(0.0, 0.7 * scale)),
                    close,
                ]
        row.append(rng.uniform(100.0, 1000.0))
        for field in range(5):
            if rng.random() < gap_rate:
                row[field] = NAN
        rows.append(tuple(row))
    return rows


def gappy_source(seed, values, gap_rate=0.05):
    """A copy of `values` with some elements replaced by NaN."""
    rng = random.Random(seed)
    return [NAN if rng.random() < gap_rate else v for v in values]


# ---- the script value rules ----


def isnan(v):
    return isinstance(v, float) and math.isnan(v)


def nz(v):
    return 0.0 if math.isnan(v) else v


def back(xs, i, k):
    """xs[k] as seen on evaluation i: NaN before the start of the history."""
    return xs[i - k] if 0 <= k <= i else NAN


def nmax(a, b):
    return NAN if isnan(a) or isnan(b) else (a if a >= b else b)


def div(a, b):
    """IEEE division: a zero divisor gives an infinity, or NaN for 0 / 0."""
    if b == 0:
        if a == 0 or isnan(a):
            return NAN
        return math.copysign(math.inf, a) * math.copysign(1.0, b)
    return a / b


def log10(v):
    """The C library's log10: NaN below zero, -inf at zero."""
    if isnan(v) or v < 0:
        return NAN
    return -math.inf if v == 0 else math.log10(v)


# ---- building blocks, one value per evaluation ----


def window_sum(xs, i, n):
    """Sum of the last n inputs with NaN as 0; NaN until n valid inputs so far."""
    if sum(1 for x in xs[: i + 1] if not isnan(x)) < n:
        return NAN
    return math.fsum(nz(back(xs, i, j)) for j in range(n))


def sma(xs, i, n):
    return div(window_sum(xs, i, n), n)


def stdev(xs, i, n, biased=True):
    """Standard deviation of the last n inputs (over n - 1 unless biased):
    NaN until n valid inputs, while one of them is NaN and for n < 1; a
    deviation of at most 1e-10 counts as 0."""
    m = sma(xs, i, n)
    if n < 1:
        return NAN
    acc = 0.0
    for j in range(n):
        d = back(xs, i, j) - m
        if isnan(d):
            return NAN
        t = 0.0 if abs(d) <= 1e-10 else d
        acc += t * t
    return math.sqrt(div(acc, n if biased else n - 1))


def wma(xs, i, n):
    """Textbook linear weights n - j; NaN when a value of the window is NaN or
    before the start of the history, and for n < 1."""
    if n < 1:
        return NAN
    values = [back(xs, i, j) for j in range(n)]
    if any(isnan(v) for v in values):
        return NAN
    return math.fsum((n - j) * v for j, v in enumerate(values)) / (n * (n + 1) / 2)


def highest(xs, i, n):
    """The highest value of the last n: NaN for the first n - 1 evaluations and
    when the current value is NaN; NaN values inside the window are skipped."""
    if i + 1 < n or isnan(xs[i]):
        return NAN
    return max(x for x in xs[i + 1 - n : i + 1] if not isnan(x))


def lowest(xs, i, n):
    if i + 1 < n or isnan(xs[i]):
        return NAN
    return min(x for x in xs[i + 1 - n : i + 1] if not isnan(x))


def smoothed(xs, n, alpha):
    """The exponential recursion with factor alpha: seeded by a simple average
    on evaluation n, and again on each evaluation after a NaN result. The seed
    moves only when it is used, dropping the value n back from where it stands."""
    out, prev, seed_valid, seed_sum = [], NAN, 0, 0.0
    for i, x in enumerate(xs):
        if i + 1 < n or isnan(prev):
            seed_valid += 0 if isnan(x) else 1
            seed_sum = seed_sum + nz(x) - nz(back(xs, i, n))
            r = NAN if seed_valid < n else seed_sum / n
        else:
            r = NAN if isnan(x) else (1.0 - alpha) * prev + alpha * x
        out.append(r)
        prev = r
    return out


def ema(xs, n):
    return smoothed(xs, n, 2.0 / (n + 1.0))


def rma(xs, n):
    return smoothed(xs, n, 1.0 / n)


def true_ranges(high, low, close):
    """max(high - low, |high - close[1]|, |low - close[1]|) once the previous
    bar is fully known, else high - low."""
    out = []
    for i, (h, lo) in enumerate(zip(high, low)):
        if i > 0 and not any(isnan(v) for v in (high[i - 1], low[i - 1], close[i - 1])):
            c1 = close[i - 1]
            out.append(nmax(nmax(h - lo, abs(h - c1)), abs(lo - c1)))
        else:
            out.append(h - lo)
    return out


def atr(high, low, close, n):
    return rma(true_ranges(high, low, close), n)


def rsi(xs, n):
    """100 - 100 / (1 + up / down) of the running averages of the rises and
    falls; 100 without falls, NaN without any move."""
    moves = [xs[i] - back(xs, i, 1) for i in range(len(xs))]
    up = rma([NAN if isnan(d) else max(d, 0.0) for d in moves], n)
    down = rma([NAN if isnan(d) else max(-d, 0.0) for d in moves], n)
    return [100.0 - div(100.0, 1.0 + div(u, d)) for u, d in zip(up, down)]


# ---- results ----

# A reference's entry for a bar whose result is the quotient of what running
# sums leave over from values that have all left the window: not a number a
# whole-window sum gives, so the comparison skips that bar.
UNSETTLED = object()


def first_valid(values):
    """The 1-based evaluation of the first value (first element of a tuple)
    that is not NaN."""
    for i, v in enumerate(values):
        if not isnan(v[0] if isinstance(v, tuple) else v):
            return i + 1
    return None


# The bars the references are checked on.
WALK = random_walk(seed=20240607)
# A short walk without gaps or flat bars: every class has values on it.
CLEAN = random_walk(seed=11, count=40, gap_rate=0.0, flat_rate=0.0)
