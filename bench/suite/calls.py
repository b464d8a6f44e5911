"""The cost of one `next` call, measured with `python -m timeit` in a fresh
interpreter: an indicator's `next` with two arguments, positional and by
keyword, beside an empty built-in method call with two arguments
(`{}.get(x, 14)`, which takes no keywords) and beside TA-Lib's stream handle
`update` (one bar in, its value out)."""

import re
import subprocess
import sys

from .measure import Row, ratio

# The cursor stands on the store's one bar: every call evaluates that bar
# again and grows the histories by one element, so the loop count is fixed
# (a few hundred thousand calls hold some tens of MB).
SETUP = (
    "import vuzad_core as vc, _lib; "
    "ctx = vc.Ctx(vc.Ohlcv.from_bars([vc.OhlcvBar(open=1.0, high=2.0, low=0.5, close=1.5, volume=1.0)])); "
    "ind = _lib.Incr_fn_sma_37499f(ctx); d = {}"
)
OURS = [("positional", "ind.next(1.0, 14)"), ("keyword", "ind.next(_6679_src=1.0, _6680_length=14)")]
BUILTIN = "d.get(1.0, 14)"
# TA-Lib's streaming API: a handle opened on a history, then fed one bar per
# call in O(1). Older TA-Lib packages have only stateless stream functions
# (the last value recomputed over an array), which are no handle.
TALIB_SETUP = "import numpy as np, talib.stream as ts; h = ts.SMA(np.linspace(1.0, 2.0, 100), timeperiod=14)"
TALIB_UPDATE = "h.update(1.0)"
UNIT = {"nsec": 1e-9, "usec": 1e-6, "msec": 1e-3, "sec": 1.0}


def timeit(stmt, loops, repeat, setup=SETUP):
    """Seconds per call: the best of `repeat` runs of `loops` calls."""
    out = subprocess.run(
        [sys.executable, "-m", "timeit", "-n", str(loops), "-r", str(repeat), "-s", setup, stmt],
        capture_output=True,
        text=True,
        timeout=600,
    )
    found = re.search(r"best of \d+: ([\d.]+) (nsec|usec|msec|sec) per loop", out.stdout)
    if out.returncode != 0 or not found:
        raise RuntimeError(f"timeit failed for {stmt!r}: {out.stderr.strip() or out.stdout.strip()}")
    return float(found.group(1)) * UNIT[found.group(2)]


def talib_handle(bench):
    """Why TA-Lib's stream handle cannot be timed, or None when it can."""
    talib = bench.peers.get("TA-Lib")
    if talib is None:
        return "not installed"
    import talib.stream

    if not hasattr(talib.stream.SMA, "update"):
        return "no stream handle"
    return None


def run(bench):
    loops, repeat = (50_000, 3) if bench.quick else (200_000, 7)
    how = f"python -m timeit -n {loops:,} -r {repeat}, one call per loop"
    builtin = timeit(BUILTIN, loops, repeat)
    missing = talib_handle(bench)
    update = None if missing else timeit(TALIB_UPDATE, loops, repeat, TALIB_SETUP)
    for kind, stmt in OURS:
        ours = timeit(stmt, loops, repeat)
        row = bench.add(Row(stmt, 0, ours, peer="{}.get(1.0, 14)", peer_value=builtin))
        row.notes.append(how)
        bench.goal(f"next {kind}: at most 2.5x {{}}.get(x, 14)", ratio(ours, builtin), 2.5)
        row = bench.add(
            Row(
                f"  ... {kind}",
                0,
                ours,
                peer="TA-Lib stream.SMA handle .update(1.0)",
                peer_value=update,
                peer_missing=missing or "",
            )
        )
        row.notes.append("TA-Lib's handle keeps its own window and takes one bar per call")
        bench.goal(f"next {kind}: faster than TA-Lib's stream handle update", ratio(ours, update), 1.0, below=True)
