"""The benchmark suite: every case on one seeded data set, this library beside
its peers, with a floor per case and a check that the values agree.

    pip install -r bench/requirements.txt
    python bench/run.py            # 1,000,000 bars; 100,000 for the slow peers
    python bench/run.py --quick    # 100,000 and 10,000, fewer runs

The library is imported from the environment: an installed build, or a build
directory and python/ on PYTHONPATH. A peer that cannot be imported is named
and its cells read "not installed"; the rest runs. Each time is the best of
several runs. The exit status is 1 when any check failed.

Columns: ours is this library's time (or bytes per bar); floor is the least
the interface allows for the same result (see the footnotes), /floor our
multiple of it; ours/peer below 1 means this library is faster; max diff is
the largest absolute difference of the values compared, and check says
whether they agree where the definitions agree. The goals at the end restate
the target figures of the hot paths from the same run, each with its bound;
a missed goal does not change the exit status.
"""

import argparse
import os
import platform
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

GROUPS = [
    "indicators",
    "incremental",
    "backtest",
    "store",
    "workflow",
    "cursor",
    "memory",
    "calls",
    "classes",
    "windows",
]


def parse_args(argv):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--quick", action="store_true", help="100,000 bars (10,000 for slow peers), fewer runs")
    p.add_argument("--bars", type=int, help="bars of the data set (default 1,000,000; 100,000 with --quick)")
    p.add_argument("--slow-bars", type=int, help="bars for the slow peers (default 100,000; 10,000 with --quick)")
    p.add_argument("--repeat", type=int, help="runs per figure, the best counts (default 5; 2 with --quick)")
    p.add_argument("--only", help=f"comma-separated groups to run, of: {', '.join(GROUPS)}")
    args = p.parse_args(argv)
    args.bars = args.bars or (100_000 if args.quick else 1_000_000)
    args.slow_bars = args.slow_bars or (10_000 if args.quick else 100_000)
    args.repeat = args.repeat or (2 if args.quick else 5)
    args.groups = GROUPS if not args.only else [g.strip() for g in args.only.split(",")]
    unknown = [g for g in args.groups if g not in GROUPS]
    if unknown:
        p.error(f"unknown group(s) {', '.join(unknown)}; groups: {', '.join(GROUPS)}")
    return args


def import_library():
    try:
        import vuzad_core
        import _lib  # noqa: F401
    except ImportError as e:
        sys.exit(f"cannot import the library ({e}); install it, or put a build directory and python/ on PYTHONPATH")
    return vuzad_core


def main(argv=None):
    args = parse_args(argv)
    vuzad_core = import_library()

    import numpy as np
    import pandas as pd

    from suite import backtest, calls, classes, cursor, incremental, indicators, store, windows, workflow
    from suite.bench import Bench
    from suite.data import SEED, Market
    from suite.measure import table_lines
    from suite.peers import PEERS, Peers

    runners = {
        "indicators": indicators.run,
        "incremental": incremental.run,
        "backtest": backtest.run,
        "store": store.run,
        "workflow": workflow.run,
        "cursor": cursor.run,
        "memory": indicators.run_memory,
        "calls": calls.run,
        "classes": classes.run,
        "windows": windows.run,
    }

    print(f"vuzad_core {vuzad_core._get_core_version()} from {vuzad_core.__file__}")
    print(
        f"Python {platform.python_version()}, numpy {np.__version__}, pandas {pd.__version__}, "
        f"{os.cpu_count()} CPUs, {platform.machine()}"
    )
    start = time.perf_counter()
    market = Market.make(args.bars, args.slow_bars)
    print(
        f"data: seeded random walk (seed {SEED}) of {market.n:,} one-minute bars with UTC times, "
        f"{market.slow_n:,} for the slow peers; {int(market.up.sum() + market.down.sum()):,} crossover signals; "
        f"made in {time.perf_counter() - start:.1f} s"
    )
    print(f"best of {args.repeat} runs ({min(args.repeat, 2)} for cases that take seconds)", flush=True)

    bench = Bench(market, Peers(), args.repeat, min(args.repeat, 2), args.quick)
    failed_groups = []
    for group in args.groups:
        t0 = time.perf_counter()
        print(f"  running {group} ...", end="", flush=True)
        try:
            runners[group](bench)
        except Exception:
            failed_groups.append(group)
            print(" error")
            traceback.print_exc()
            continue
        print(f" {time.perf_counter() - t0:.1f} s", flush=True)

    print()
    peers = bench.peers
    print(
        "peers: "
        + "; ".join(
            f"{name} {peers.version(name)} (import {peers.import_seconds[name]:.1f} s)"
            if name in peers.modules
            else f"{name} {'not installed' if name in peers.missing else 'not used'}"
            for name in PEERS
        )
    )
    for name, reason in peers.missing.items():
        print(
            f'  {name} could not be imported ({reason}); its cells read "not installed". '
            f"pip install -r bench/requirements.txt installs it (package {PEERS[name][1]})"
        )
    print()
    for line in table_lines(bench.rows):
        print(line)
    print()
    print("floors:")
    for description, key in bench.floors.items():
        print(f"  {key}  {description}")
    print()
    print("checks and notes:")
    for row in bench.rows:
        lines = ([("FAIL: " if not row.check.ok else "") + row.check.detail] if row.check else []) + row.notes
        for i, text in enumerate(lines):
            print(f"  {row.case.strip() + ':' if i == 0 else '':<42} {text}")
    if bench.goals:
        print()
        print("goals (figures of this run; ratios against figures measured in the same run):")
        for goal in bench.goals:
            print(goal.line())
    failures = [r.case.strip() for r in bench.rows if r.check is not None and not r.check.ok]
    print()
    if failures or failed_groups:
        if failures:
            print(f"FAILED checks: {', '.join(failures)}")
        if failed_groups:
            print(f"groups that raised: {', '.join(failed_groups)}")
        return 1
    checked = sum(1 for r in bench.rows if r.check is not None)
    print(f"all {checked} checks agree" if checked else "no value checks in the groups run")
    return 0


if __name__ == "__main__":
    sys.exit(main())
