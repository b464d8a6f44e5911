"""The cost of one method call with two keyword arguments, measured with
`python -m timeit` in a fresh interpreter: an indicator's `next` beside a
built-in method of the same shape."""

import re
import subprocess
import sys

from .measure import Row

# The cursor stands on the store's one bar: every call evaluates that bar
# again and grows the histories by one element, so the loop count is fixed
# (a few hundred thousand calls hold some tens of MB).
SETUP = ("import vuzad_core as vc, _lib; "
         "ctx = vc.Ctx(vc.Ohlcv.from_bars([vc.OhlcvBar(open=1.0, high=2.0, low=0.5, close=1.5, volume=1.0)])); "
         "ind = _lib.Incr_fn_sma_37499f(ctx); s = 'a,b'")
CASES = [
    ("ind.next(_6679_src=1.0, _6680_length=14)", 's.split(sep=",", maxsplit=1)'),
    ("ind.next(1.0, 14)", 's.split(",", 1)'),
]
UNIT = {"nsec": 1e-9, "usec": 1e-6, "msec": 1e-3, "sec": 1.0}


def timeit(stmt, loops, repeat):
    """Seconds per call: the best of `repeat` runs of `loops` calls."""
    out = subprocess.run([sys.executable, "-m", "timeit", "-n", str(loops), "-r", str(repeat), "-s", SETUP, stmt],
                         capture_output=True, text=True, timeout=600)
    found = re.search(r"best of \d+: ([\d.]+) (nsec|usec|msec|sec) per loop", out.stdout)
    if out.returncode != 0 or not found:
        raise RuntimeError(f"timeit failed for {stmt!r}: {out.stderr.strip() or out.stdout.strip()}")
    return float(found.group(1)) * UNIT[found.group(2)]


def run(bench):
    loops, repeat = (50_000, 3) if bench.quick else (200_000, 7)
    for ours_stmt, peer_stmt in CASES:
        row = bench.add(Row(ours_stmt, 0, timeit(ours_stmt, loops, repeat), peer=peer_stmt,
                            peer_value=timeit(peer_stmt, loops, repeat)))
        row.notes.append(f"python -m timeit -n {loops:,} -r {repeat}, one call per loop")
