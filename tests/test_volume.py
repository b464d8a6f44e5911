"""Volume and breadth: Elder's force index, ease of movement, money flow index,
Chaikin money flow, volume oscillator, advance/decline ratio, vortex."""

import math

import pytest

import _lib
from conftest import assert_values, collect_rows, columns
from references import NAN, SIX_BARS, WALK, atr, back, div, ema, gappy_source, isnan, random_walk, sma, window_sum

FORCE = _lib.Incr_fn_elder_force_index_119abf
EASE = _lib.Incr_fn_ease_of_movement_edefae
MFI = _lib.Incr_fn_money_flow_index_b3d0e8
CMF = _lib.Incr_fn_chaikin_money_flow_a14709
VOLOSC = _lib.Incr_fn_volume_oscillator_3a615c
ADR = _lib.Incr_fn_advance_decline_ratio_cf64fb
VORTEX = _lib.Incr_fn_vortex_indicator_570eaa


SIX_CLOSE = columns(SIX_BARS)[3]

# ---- worked cases on six bars ----

WORKED = [
    pytest.param(
        FORCE,
        dict(_6942_length=3),
        [NAN] * 3 + [1700 / 3, 0.5 * (1700 / 3) + 500, 0.5 * (0.5 * (1700 / 3) + 500) - 1500],
        id="force",
    ),
    pytest.param(EASE, dict(_6939_length=3), [NAN] * 3 + [1100 / 9, 1250 / 9, 100 / 3], id="ease"),
    # The first bar's volume × close is in both sums.
    pytest.param(
        MFI,
        dict(_6936_src=SIX_CLOSE, _6937_length=3),
        [NAN, NAN, 100 - 100 / 7.8, 100.0, 100.0, 100 - 100 / (1 + 14500 / 7200)],
        id="mfi",
    ),
    pytest.param(
        CMF,
        dict(_6756_length=3),
        [NAN, NAN, 0.0, 200 / 900, (200 + 500 / 3) / 1200, (200 + 500 / 3 - 400) / 1500],
        id="cmf",
    ),
    pytest.param(
        VOLOSC,
        dict(_6845_short_length=2, _6846_long_length=3),
        [NAN, NAN, 25.0, 100 / 6, 12.5, 10.0],
        id="volume-oscillator",
    ),
    # No declines: the count of advances; a close equal to the open advances.
    pytest.param(ADR, dict(_6864_length=3), [NAN, NAN, 3.0, 3.0, 3.0, 2.0], id="advance-decline"),
    pytest.param(
        VORTEX, dict(_6851_length=3), [(NAN, NAN)] * 3 + [(1.375, 0.375), (14 / 9, 3 / 9), (1.0, 9 / 13)], id="vortex"
    ),
]


@pytest.mark.parametrize("cls, kwargs, expected", WORKED)
def test_worked_cases(cls, kwargs, expected):
    assert_values(collect_rows(cls, SIX_BARS, **kwargs), expected, rel=1e-12, abs_=1e-12)


def test_ease_of_movement_divisor_scales_the_movement():
    base = collect_rows(EASE, SIX_BARS, _6939_length=3)
    scaled = collect_rows(EASE, SIX_BARS, _6939_length=3, _6940_divisor=1)
    # Dividing by the divisor inside the step and by 10000 after it may round
    # differently in the last bit.
    assert_values(scaled, [v / 10000 for v in base], rel=1e-12)


def test_ease_of_movement_zero_volume_is_infinite_then_nan():
    rows = list(SIX_BARS)
    rows[2] = rows[2][:4] + (0.0,)
    got = collect_rows(EASE, rows, _6939_length=2)
    assert got[2] == math.inf and got[3] == math.inf
    assert all(isnan(v) for v in got[4:])


@pytest.mark.parametrize("close", [5.0, 6.0], ids=["on-the-bar", "off-the-bar"])
@pytest.mark.parametrize("volume, expected", [(100.0, 0.0), (0.0, NAN)])
def test_chaikin_money_flow_of_bars_without_range(close, volume, expected):
    rows = [(5.0, 5.0, 5.0, close, volume)] * 4
    assert_values(collect_rows(CMF, rows, _6756_length=2), [NAN, expected, expected, expected])


def test_volume_oscillator_of_equal_lengths_is_zero():
    got = collect_rows(VOLOSC, SIX_BARS, _6845_short_length=3, _6846_long_length=3)
    assert_values(got, [NAN, NAN, 0.0, 0.0, 0.0, 0.0])


def test_volume_oscillator_keeps_the_lengths_as_given():
    swapped = collect_rows(VOLOSC, SIX_BARS, _6845_short_length=3, _6846_long_length=2)
    # ema(volume, 3) against ema(volume, 2) from the third bar on.
    assert_values(swapped[2:], [100 * ((a - b) / b) for a, b in [(200, 250), (300, 350), (400, 450), (500, 550)]])


def test_advance_decline_counts_a_nan_bar_as_neither_but_valid():
    # Without its open the first bar is no advance, yet it fills the window.
    rows = [(NAN,) + SIX_BARS[0][1:]] + SIX_BARS[1:]
    assert_values(collect_rows(ADR, rows, _6864_length=3), [NAN, NAN, 2.0, 3.0, 3.0, 2.0])


def test_money_flow_past_the_end_of_src_sees_nan():
    # Both flows are volume × NaN there: counted as 0 and not as valid.
    rows = random_walk(seed=5, count=30, gap_rate=0.0)
    src = columns(rows)[3]
    short = collect_rows(MFI, rows, _6936_src=src[:20], _6937_length=5)
    assert_values(short, collect_rows(MFI, rows, _6936_src=src[:20] + [NAN] * 10, _6937_length=5))
    assert_values(short[:20], collect_rows(MFI, rows[:20], _6936_src=src, _6937_length=5))


# ---- slow references over a random walk with gaps ----

OPEN, HIGH, LOW, CLOSE, VOLUME = columns(WALK)
HL2 = [(h + lo) * 0.5 for h, lo in zip(HIGH, LOW)]
SRC = gappy_source(7, CLOSE)
BARS = range(len(WALK))


def change(xs, i):
    return xs[i] - back(xs, i, 1)


def ref_force(n=13):
    return ema([change(CLOSE, i) * VOLUME[i] for i in BARS], n)


def ref_ease(n=14, divisor=10000.0):
    move = [div((divisor * change(HL2, i)) * (HIGH[i] - LOW[i]), VOLUME[i]) for i in BARS]
    return [sma(move, i, n) for i in BARS]


def ref_mfi(src, n=14):
    c = [change(src, i) for i in BARS]
    pos = [VOLUME[i] * (src[i] if isnan(c[i]) or c[i] > 0 else 0.0) for i in BARS]
    neg = [VOLUME[i] * (src[i] if isnan(c[i]) or c[i] < 0 else 0.0) for i in BARS]
    return [100.0 - div(100.0, 1.0 + div(window_sum(pos, i, n), window_sum(neg, i, n))) for i in BARS]


def ref_cmf(n=20):
    def mfv(h, lo, c, v):
        if (c == h and c == lo) or h == lo:
            return 0.0
        return div(((c + c) - lo) - h, h - lo) * v

    flow = [mfv(HIGH[i], LOW[i], CLOSE[i], VOLUME[i]) for i in BARS]
    return [div(window_sum(flow, i, n), window_sum(VOLUME, i, n)) for i in BARS]


def ref_volosc(short=5, long=10):
    a, b = ema(VOLUME, short), ema(VOLUME, long)
    return [100.0 * div(x - y, y) for x, y in zip(a, b)]


def ref_adr(n=9):
    g = [CLOSE[i] - OPEN[i] for i in BARS]
    adv = [1.0 if 0 <= x else 0.0 for x in g]
    dec = [1.0 if x < 0 else 0.0 for x in g]
    out = []
    for i in BARS:
        up, down = window_sum(adv, i, n), window_sum(dec, i, n)
        out.append(up if down == 0 else div(up, down))
    return out


def ref_vortex(n=14):
    up = [abs(HIGH[i] - back(LOW, i, 1)) for i in BARS]
    down = [abs(LOW[i] - back(HIGH, i, 1)) for i in BARS]
    tr = atr(HIGH, LOW, CLOSE, 1)
    out = []
    for i in BARS:
        t = window_sum(tr, i, n)
        out.append((div(window_sum(up, i, n), t), div(window_sum(down, i, n), t)))
    return out


REFERENCES = [
    pytest.param(FORCE, {}, ref_force, id="force"),
    pytest.param(FORCE, dict(_6942_length=4), lambda: ref_force(4), id="force-4"),
    pytest.param(EASE, {}, ref_ease, id="ease"),
    pytest.param(EASE, dict(_6939_length=5, _6940_divisor=7), lambda: ref_ease(5, 7.0), id="ease-5-7"),
    pytest.param(MFI, dict(_6936_src=SRC), lambda: ref_mfi(SRC), id="mfi"),
    pytest.param(MFI, dict(_6936_src=SRC, _6937_length=5), lambda: ref_mfi(SRC, 5), id="mfi-5"),
    pytest.param(CMF, {}, ref_cmf, id="cmf"),
    pytest.param(CMF, dict(_6756_length=6), lambda: ref_cmf(6), id="cmf-6"),
    pytest.param(VOLOSC, {}, ref_volosc, id="volume-oscillator"),
    pytest.param(
        VOLOSC, dict(_6845_short_length=12, _6846_long_length=4), lambda: ref_volosc(12, 4), id="volume-oscillator-12-4"
    ),
    pytest.param(ADR, {}, ref_adr, id="advance-decline"),
    pytest.param(ADR, dict(_6864_length=4), lambda: ref_adr(4), id="advance-decline-4"),
    pytest.param(VORTEX, {}, ref_vortex, id="vortex"),
    pytest.param(VORTEX, dict(_6851_length=5), lambda: ref_vortex(5), id="vortex-5"),
]
