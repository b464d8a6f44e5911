"""Timing, memory meters, value comparison and the rows of the result table."""

import ctypes
import gc
import math
import os
import time
import tracemalloc
from dataclasses import dataclass, field

import numpy as np

# ---- timing ----


def best_of(repeat, run, setup=None):
    """The shortest of `repeat` timed calls of `run(*setup())`, and the result
    of the last call. The garbage collector is paused inside the timing (as
    timeit does) and run between calls, so no call pays for another's
    garbage."""
    best, result = math.inf, None
    for _ in range(max(1, repeat)):
        args = setup() if setup is not None else ()
        result = None
        gc.collect()
        gc.disable()
        try:
            start = time.perf_counter()
            result = run(*args)
            elapsed = time.perf_counter() - start
        finally:
            gc.enable()
        best = min(best, elapsed)
    return best, result


def ratio(a, b):
    """a / b, or None when either is missing."""
    if a is None or b is None or b <= 0:
        return None
    return a / b


# ---- memory ----

PAGE = os.sysconf("SC_PAGE_SIZE")


def rss_bytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * PAGE


class _MallInfo2(ctypes.Structure):
    _fields_ = [
        (name, ctypes.c_size_t)
        for name in (
            "arena",
            "ordblks",
            "smblks",
            "hblks",
            "hblkhd",
            "usmblks",
            "fsmblks",
            "uordblks",
            "fordblks",
            "keepcost",
        )
    ]


try:
    _mallinfo2 = ctypes.CDLL(None).mallinfo2
    _mallinfo2.restype = _MallInfo2
except (OSError, AttributeError):
    _mallinfo2 = None


def c_heap_bytes():
    """Bytes the C allocator has handed out and not taken back (glibc's
    mallinfo2: small blocks plus mapped large ones), or None elsewhere.
    Native memory is invisible to tracemalloc; this sees all of it, growth
    slack included, and none of Python's small-object arenas."""
    if _mallinfo2 is None:
        return None
    info = _mallinfo2()
    return info.uordblks + info.hblkhd


class NativeMeter:
    """Native memory held between `start` and `held`, after collections:
    (the C heap's growth where glibc reports it, else None; the resident
    set's growth, which also counts pages the allocator keeps)."""

    def start(self):
        gc.collect()
        self.heap, self.rss = c_heap_bytes(), rss_bytes()

    def held(self):
        gc.collect()
        heap = None if self.heap is None else c_heap_bytes() - self.heap
        return heap, rss_bytes() - self.rss


def python_bytes_held(build):
    """Bytes of Python objects that `build()` allocates and its result keeps
    alive (tracemalloc), and the result."""
    gc.collect()
    tracemalloc.start()
    try:
        before = tracemalloc.get_traced_memory()[0]
        result = build()
        gc.collect()
        after = tracemalloc.get_traced_memory()[0]
    finally:
        tracemalloc.stop()
    return after - before, result


# ---- value comparison ----


def as_floats(values):
    """A float array of a list, array or Series; None reads as NaN."""
    if isinstance(values, np.ndarray):
        return values.astype(float, copy=False)
    return np.array([math.nan if v is None else v for v in values], dtype=float)


@dataclass
class Agreement:
    ok: bool
    max_diff: float
    detail: str


def agree(ours, theirs, start=0, rtol=1e-9, atol=1e-9):
    """Whether two series agree from index `start` on: NaN at the same bars,
    and every other pair within atol + rtol * |theirs|."""
    a, b = as_floats(ours), as_floats(theirs)
    if len(a) != len(b):
        return Agreement(False, math.inf, f"lengths differ: {len(a):,} against {len(b):,}")
    a, b = a[start:], b[start:]
    nan_a, nan_b = np.isnan(a), np.isnan(b)
    both = ~nan_a & ~nan_b
    diff = np.abs(a[both] - b[both])
    max_diff = float(diff.max()) if diff.size else 0.0
    parts = [f"bars {start:,}..{start + len(a) - 1:,}"]
    ok = True
    if not np.array_equal(nan_a, nan_b):
        first = int(np.flatnonzero(nan_a != nan_b)[0]) + start
        parts.append(f"NaN at different bars, first {first:,}")
        ok = False
    else:
        parts.append(f"NaN at the same {int(nan_a.sum()):,} bars")
    if diff.size:
        bad = diff > atol + rtol * np.abs(b[both])
        if bad.any():
            first = int(np.flatnonzero(both)[np.flatnonzero(bad)[0]]) + start
            parts.append(f"outside tolerance from bar {first:,}")
            ok = False
        parts.append(f"{100.0 * float(np.mean(diff == 0.0)):.1f}% bit-equal")
    return Agreement(ok, max_diff, ", ".join(parts))


# ---- rows ----


@dataclass
class Row:
    """One line of the table: a figure of this library, its floor, and one
    peer on the same work. Times are seconds, memory bytes per bar."""

    case: str
    bars: int
    ours: float = None
    unit: str = "s"
    floor: float = None
    floor_key: str = ""
    peer: str = ""
    peer_value: float = None
    peer_missing: str = ""  # why a named peer has no figure
    check: Agreement = None
    notes: list = field(default_factory=list)


def fmt_value(v, unit):
    if v is None:
        return "-"
    if unit == "B/bar":
        return f"{v:,.1f} B"
    if v >= 1.0:
        return f"{v:.3f} s"
    if v >= 1e-3:
        return f"{v * 1e3:.1f} ms"
    if v >= 1e-6:
        return f"{v * 1e6:.1f} us"
    return f"{v * 1e9:.1f} ns"


def fmt_ratio(a, b):
    if a is None or b is None or b <= 0:
        return "-"
    return f"{a / b:.2f}"


def fmt_diff(check):
    if check is None:
        return "-"
    return f"{check.max_diff:.2e}" if math.isfinite(check.max_diff) else "inf"


COLUMNS = [
    ("case", 41, "<"),
    ("bars", 9, ">"),
    ("ours", 9, ">"),
    ("ns/bar", 7, ">"),
    ("floor", 11, ">"),
    ("/floor", 6, ">"),
    ("peer", 40, "<"),
    ("peer time", 9, ">"),
    ("ours/peer", 9, ">"),
    ("max diff", 8, ">"),
    ("check", 5, "<"),
]


def table_lines(rows):
    """The table as lines of text."""

    def line(cells):
        return "  ".join(f"{c:{align}{width}}" for c, (_, width, align) in zip(cells, COLUMNS)).rstrip()

    out = [line([name for name, _, _ in COLUMNS]), line(["-" * width for _, width, _ in COLUMNS])]
    for r in rows:
        per_bar = f"{r.ours / r.bars * 1e9:.1f}" if r.unit == "s" and r.ours is not None and r.bars else "-"
        floor = fmt_value(r.floor, r.unit) + (f" {r.floor_key}" if r.floor is not None and r.floor_key else "")
        peer_time = fmt_value(r.peer_value, r.unit) if r.peer_value is not None else (r.peer_missing or "-")
        check = "-" if r.check is None else ("ok" if r.check.ok else "FAIL")
        out.append(
            line(
                [
                    r.case,
                    f"{r.bars:,}" if r.bars else "-",
                    fmt_value(r.ours, r.unit),
                    per_bar,
                    floor,
                    fmt_ratio(r.ours, r.floor),
                    r.peer or "-",
                    peer_time,
                    fmt_ratio(r.ours, r.peer_value),
                    fmt_diff(r.check),
                    check,
                ]
            )
        )
    return out
