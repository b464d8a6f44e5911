"""What a missing value does to the values after it, family by family, as the
stubs and the README's reference state it: a series with one NaN bar and with
a run of NaN bars, each against the same series without them. The expected
values come from the stated rules (which bars are NaN, how long the gap shows,
what the first value after it is), not from earlier runs."""

import math
import random

import pytest

import _lib
from conftest import make_ctx

NAN = math.nan
GAP = 100  # the bar index of the first missing bar
BARS = 200
LENGTH = 10


def walk_rows(seed=7):
    """(open, high, low, close, volume) of a random walk near 100."""
    rng = random.Random(seed)
    rows, close = [], 100.0
    for _ in range(BARS):
        open_ = close
        close = open_ * math.exp(rng.gauss(0.0005, 0.02))
        rows.append((open_, max(open_, close) * 1.01, min(open_, close) * 0.99, close, rng.uniform(1e3, 2e3)))
    return rows


CLEAN = walk_rows()


def with_gap(run):
    """The walk with `run` bars from GAP on all NaN, as a reindexed data frame
    leaves a gap in the data."""
    return [(NAN,) * 5 if GAP <= i < GAP + run else row for i, row in enumerate(CLEAN)]


def run_on(cls, rows, **options):
    """`collect` over the bars of `rows`, `src` (and `source1`) their close;
    each result as a tuple."""
    inputs = {}
    for keyword in cls.collect.__text_signature__[1:-1].split(", ")[1:]:
        keyword = keyword.split("=")[0]
        name = keyword.split("_", 2)[2]
        if name in ("src", "source1"):
            inputs[keyword] = [r[3] for r in rows]
        elif name in options:
            inputs[keyword] = options[name]
    return [r if isinstance(r, tuple) else (r,) for r in cls(make_ctx(rows)).collect(**inputs)]


def isnan(v):
    return v is None or (isinstance(v, float) and math.isnan(v))


def nan_bars(results):
    """The bars, counted from GAP, where some element is NaN (or None)."""
    return {i - GAP for i, r in enumerate(results) if any(isnan(v) for v in r)}


def differing_bars(gapped, clean):
    """The bars, counted from GAP, where both runs have values and they
    differ by more than the rounding of a running sum."""
    return {
        i - GAP
        for i, (g, c) in enumerate(zip(gapped, clean))
        for a, b in zip(g, c)
        if not isnan(a) and not isnan(b) and not math.isclose(a, b, rel_tol=1e-9, abs_tol=1e-12)
    }


def span(first, last):
    return set(range(first, last + 1))


n = LENGTH
# A window that holds a bar for `length` bars: (class, options, the NaN bars
# after a run of r missing bars, the bars whose values differ from the run
# without the gap). From the last of them on, every value is as without it.
WINDOWS = [
    # The SMA counts a NaN as 0 with its divisor kept: lower values, no NaN.
    ("sma_37499f", {"length": n}, lambda r: set(), lambda r: span(0, r + n - 2)),
    ("wma_49031a", {"length": n}, lambda r: span(0, r + n - 2), lambda r: set()),
    ("lwma_84b5a6", {"length": n}, lambda r: span(0, r + n - 2), lambda r: set()),
    ("swma_21760e", {}, lambda r: span(0, r + 2), lambda r: set()),
    # Two weighted windows of 16 and floor(sqrt(16)) = 4 bars, one after the other.
    ("hma_1e7088", {"length": 16}, lambda r: span(0, r + 16 + 4 - 3), lambda r: set()),
    ("vwma_5a1292", {"length": n}, lambda r: set(), lambda r: span(0, r + n - 2)),
    ("fwma_4b0527", {"length": n}, lambda r: set(), lambda r: span(0, r + n - 2)),
    ("dev_ab5111", {"length": n}, lambda r: span(0, r + n - 2), lambda r: set()),
    ("stdev_f596bf", {"length": n}, lambda r: span(0, r + n - 2), lambda r: set()),
    ("cci_9e5fac", {"length": n}, lambda r: span(0, r + n - 2), lambda r: set()),
    ("bollinger_bands_32acba", {"length": n}, lambda r: span(0, r + n - 2), lambda r: set()),
    ("bollinger_bands_pct_b_6fc98c", {"length": n}, lambda r: span(0, r + n - 2), lambda r: set()),
    ("chaikin_money_flow_a14709", {"length": n}, lambda r: set(), lambda r: span(0, r + n - 2)),
    ("advance_decline_ratio_cf64fb", {"length": n}, lambda r: set(), lambda r: span(0, r + n - 2)),
    # The bar after a gap has a NaN previous value too: one bar more.
    ("vortex_indicator_570eaa", {"length": n}, lambda r: set(), lambda r: span(0, r + n - 1)),
    ("ease_of_movement_edefae", {"length": n}, lambda r: set(), lambda r: span(0, r + n - 1)),
    ("money_flow_index_b3d0e8", {"length": n}, lambda r: set(), lambda r: span(0, r + n - 1)),
    ("ultimate_oscillator_78eef6", {"slow_length": 28}, lambda r: set(), lambda r: span(0, r + 28 - 1)),
    # Four-bar weighted terms, summed over `length`.
    ("relative_vigor_index_6c9f08", {"length": n}, lambda r: set(), lambda r: span(0, r + n + 1)),
    ("change_8829cf", {}, lambda r: span(0, r), lambda r: set()),
    ("momentum_4672da", {"length": n}, lambda r: span(0, r - 1) | span(n, n + r - 1), lambda r: set()),
    ("roc_35ada7", {"length": n}, lambda r: span(0, r - 1) | span(n, n + r - 1), lambda r: set()),
    # Each mean's offset enters on the gap and leaves as its window passes it.
    (
        "awesome_oscillator_d8677b",
        {"slow_length": 5, "fast_length": 34},
        lambda r: set(),
        lambda r: span(0, r - 1) | span(5, 5 + r - 1) | span(34, 34 + r - 1),
    ),
    # The rates are NaN on the gap and again 11 and 14 bars later; each NaN
    # rate holds for the 10 bars of the weighted average.
    (
        "coppock_curve_b994ba",
        {},
        lambda r: span(0, r + 8) | span(11, 11 + r + 8) | span(14, 14 + r + 8),
        lambda r: set(),
    ),
    # The result reads the average 11 bars back, whose window holds the gap for 21 bars.
    ("detrended_price_oscillator_9df5db", {}, lambda r: span(0, r - 1), lambda r: span(11, 11 + 21 + r - 2)),
    ("know_sure_thing_a5585c", {}, lambda r: set(), lambda r: span(0, 30 + 15 + r - 2) | span(0, 45 + 9 + r - 3)),
]


@pytest.mark.parametrize("run", [1, 3])
@pytest.mark.parametrize("name, options, nans, differs", WINDOWS, ids=[w[0] for w in WINDOWS])
def test_a_window_shows_a_gap_for_its_length(name, options, nans, differs, run):
    cls = getattr(_lib, "Incr_fn_" + name)
    clean, gapped = run_on(cls, CLEAN, **options), run_on(cls, with_gap(run), **options)
    assert nan_bars(gapped) - nan_bars(clean) == nans(run)
    assert differing_bars(gapped, clean) == differs(run)


def test_the_sma_counts_a_nan_as_zero_and_keeps_its_divisor():
    sma = _lib.Incr_fn_sma_37499f
    clean, gapped = run_on(sma, CLEAN, length=n), run_on(sma, with_gap(1), length=n)
    for i in range(GAP, GAP + n):
        assert gapped[i][0] == pytest.approx(clean[i][0] - CLEAN[GAP][3] / n, rel=1e-12)


def window_model(xs, i, length, pick):
    """The extreme of the last `length` values, NaN ones skipped: (value,
    offset), the offset 0 for a NaN current value, ties to the oldest bar."""
    if math.isnan(xs[i]):
        return NAN, 0
    window = [(x, j) for j, x in enumerate(xs[i + 1 - length : i + 1]) if not math.isnan(x)]
    best = pick(x for x, _ in window)
    return best, next(j for x, j in window if x == best) - (length - 1)


@pytest.mark.parametrize("run", [1, 3])
@pytest.mark.parametrize(
    "value_cls, offset_cls, pick",
    [
        ("highest_7a8c77", "highestbars_054f68", max),
        ("lowest_fb69c1", "lowestbars_52a2e9", min),
    ],
)
def test_a_window_scan_skips_a_nan_and_gives_nan_or_offset_0_on_it(value_cls, offset_cls, pick, run):
    rows = with_gap(run)
    closes = [r[3] for r in rows]
    values = run_on(getattr(_lib, "Incr_fn_" + value_cls), rows, length=n)
    offsets = run_on(getattr(_lib, "Incr_fn_" + offset_cls), rows, length=n)
    for i in range(GAP - 1, GAP + run + n):
        value, offset = window_model(closes, i, n, pick)
        assert values[i][0] == value or math.isnan(value) and math.isnan(values[i][0]), i
        assert offsets[i][0] == offset, i


@pytest.mark.parametrize("run", [1, 3])
def test_cumulative_totals_start_again_from_zero_after_a_nan(run):
    cum = _lib.Incr_fn_cum_2800fd
    rows = with_gap(run)
    totals = [v for (v,) in run_on(cum, rows)]
    assert all(math.isnan(v) for v in totals[GAP : GAP + run])
    after = [r[3] for r in rows[GAP + run :]]
    assert totals[GAP + run :] == pytest.approx([math.fsum(after[: k + 1]) for k in range(len(after))], rel=1e-12)


def test_the_accumulation_line_adds_0_for_a_gap_for_good():
    accdist = _lib.Incr_fn_accdist_00d72e
    clean, gapped = run_on(accdist, CLEAN), run_on(accdist, with_gap(1))
    o, h, lo, c, v = CLEAN[GAP]
    lost = ((c - lo) - (h - c)) / (h - lo) * v
    assert [g - k for (g,), (k,) in zip(gapped[GAP:], clean[GAP:])] == pytest.approx([-lost] * (BARS - GAP))


# ---- the exponential and running averages ----

EMA, RMA = _lib.Incr_fn_ema_c28ced, _lib.Incr_fn_rma_453938
ALPHAS = [(EMA, 2.0 / (n + 1.0)), (RMA, 1.0 / n)]


def seed_restart(xs, i):
    """The seed's value on evaluation i when the seed was last used on the
    warm-up's last evaluation: the sum of the first `n` inputs, plus the
    current one, minus the one `n` back, over n."""
    return (math.fsum(xs[:n]) + xs[i] - xs[i - n]) / n


@pytest.mark.parametrize("cls, alpha", ALPHAS, ids=["ema", "rma"])
def test_an_average_restarts_from_the_seeds_continued_sum_and_the_offset_decays(cls, alpha):
    clean_closes = [r[3] for r in CLEAN]
    clean, gapped = run_on(cls, CLEAN, length=n), run_on(cls, with_gap(1), length=n)
    assert math.isnan(gapped[GAP][0])
    first = gapped[GAP + 1][0]
    assert first == pytest.approx(seed_restart(clean_closes, GAP + 1), rel=1e-12)
    # not a fresh simple average of the last n inputs
    assert first != pytest.approx(math.fsum(clean_closes[GAP + 2 - n : GAP + 2]) / n, rel=1e-6)
    # From the restart on both runs follow the same recursion, so the offset
    # shrinks by 1 - alpha a bar: it stays above a tolerance t for the bars
    # that log(t / offset) / log(1 - alpha) counts.
    offset = first - clean[GAP + 1][0]
    later = [g - c for (g,), (c,) in zip(gapped[GAP + 1 :], clean[GAP + 1 :])]
    assert later == pytest.approx([offset * (1.0 - alpha) ** j for j in range(len(later))], rel=1e-6, abs=1e-9)
    tolerance = abs(offset) / 1000.0
    lasting = math.ceil(math.log(tolerance / abs(offset)) / math.log(1.0 - alpha))
    assert sum(1 for d in later if abs(d) > tolerance) == lasting


@pytest.mark.parametrize("cls, alpha", ALPHAS, ids=["ema", "rma"])
@pytest.mark.parametrize("run", [2, 3, 4])
def test_in_a_run_of_nans_every_second_bar_takes_the_seed(cls, alpha, run):
    closes = [r[3] for r in with_gap(run)]
    values = [v for (v,) in run_on(cls, with_gap(run), length=n)]
    # The seed advances on the bars that take it, a NaN input adding 0.
    seed_sum = math.fsum(closes[:n])
    prev = values[GAP - 1]
    for i in range(GAP, GAP + run + 1):
        if math.isnan(prev):
            seed_sum += (0.0 if math.isnan(closes[i]) else closes[i]) - closes[i - n]
            expected = seed_sum / n
        else:
            expected = NAN if math.isnan(closes[i]) else (1.0 - alpha) * prev + alpha * closes[i]
        assert values[i] == pytest.approx(expected, rel=1e-12, nan_ok=True), i - GAP
        prev = values[i]
    assert [math.isnan(v) for v in values[GAP : GAP + run]] == [k % 2 == 0 for k in range(run)]


# Composites over exponential and running averages: NaN on the missing bar and
# an offset after it that shrinks towards the values without the gap.
DECAYING = [
    ("dema_14e0a8", {0}),
    ("tema_ffd21b", {0}),
    ("macd_4ec95a", {0}),
    ("price_oscillator_ee457b", {0}),
    ("absolute_price_oscillator_63159c", {0}),
    ("bull_bear_power_fff87b", {0}),
    ("elder_force_index_119abf", {0}),
    ("volume_oscillator_3a615c", {0}),
    ("true_strength_index_ea81e3", {0}),
    ("atr_ffd7a8", {0}),
    ("rsi_d030be", {0}),
    ("trix_afe93d", {0, 1}),
    ("chande_kroll_stop_5bcc8e", {0}),
]


@pytest.mark.parametrize("name, nans", DECAYING, ids=[d[0] for d in DECAYING])
def test_a_composite_over_smoothed_averages_inherits_the_restart(name, nans):
    cls = getattr(_lib, "Incr_fn_" + name)
    clean, gapped = run_on(cls, CLEAN), run_on(cls, with_gap(1))
    assert nan_bars(gapped) - nan_bars(clean) == nans
    after = GAP + max(nans) + 1
    early = max(
        abs(g - c)
        for row_g, row_c in zip(gapped[after : after + 5], clean[after : after + 5])
        for g, c in zip(row_g, row_c)
    )
    late = max(abs(g - c) for g, c in zip(gapped[-1], clean[-1]))
    assert early > 0 and late < early / 100
