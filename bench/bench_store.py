"""pandas interchange of the bar store: `Ohlcv.from_pandas` and `Ohlcv.to_pandas`
of a frame of 1,000,000 bars with UTC datetime columns, beside pandas' own
`DataFrame.to_dict("list")` and `pandas.DataFrame(dict_of_lists)` on the same
frame: the two halves of the same trip done by pandas itself.

Run: PYTHONPATH=<build dir>:python python3 bench/bench_store.py [bars] [repeat]

Each figure is the best of `repeat` runs. The datetime columns dominate both
directions: every element crosses the boundary as one datetime object.
"""

import gc
import sys
import time

import numpy as np
import pandas as pd

import vuzad_core as vc


def make_frame(n):
    rng = np.random.default_rng(7)
    open_time = pd.date_range("2020-01-01", periods=n, freq="min", tz="UTC")
    close = 100.0 + np.cumsum(rng.standard_normal(n))
    return pd.DataFrame({
        "open_time": open_time,
        "close_time": open_time + pd.Timedelta(minutes=1),
        "open": close + rng.standard_normal(n) * 0.1,
        "high": close + 1.0,
        "low": close - 1.0,
        "close": close,
        "volume": rng.uniform(1.0, 1000.0, n),
    })


def best_of(repeat, fn):
    best, result = float("inf"), None
    for _ in range(repeat):
        result = None
        gc.collect()
        t0 = time.perf_counter()
        result = fn()
        best = min(best, time.perf_counter() - t0)
    return best, result


def row(name, ours, peer_name, peer):
    print(f"{name:<34} {ours:8.3f} s   {peer_name:<34} {peer:8.3f} s   ratio {ours / peer:6.2f}")


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000
    repeat = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    df = make_frame(n)
    print(f"{n} bars, pandas {pd.__version__}, best of {repeat}")

    t_from, store = best_of(repeat, lambda: vc.Ohlcv.from_pandas(df))
    assert len(store) == n
    t_to_dict, lists = best_of(repeat, lambda: df.to_dict("list"))
    row("Ohlcv.from_pandas(df)", t_from, 'df.to_dict("list")', t_to_dict)

    t_to, back = best_of(repeat, store.to_pandas)
    assert list(back.columns) == list(df.columns) and len(back) == n
    t_frame, _ = best_of(repeat, lambda: pd.DataFrame(lists))
    row("store.to_pandas()", t_to, "pd.DataFrame(dict_of_lists)", t_frame)

    round_trip = t_from + t_to
    row("round trip (from + to)", round_trip, "round trip (to_dict + DataFrame)", t_to_dict + t_frame)

    # Where the time goes: the datetime columns against the float columns.
    floats = df[["open", "high", "low", "close", "volume"]]
    t_floats, _ = best_of(repeat, lambda: vc.Ohlcv.from_pandas(floats))
    t_times = t_from - t_floats
    print(f"  from_pandas: five float columns {t_floats:.3f} s, two datetime columns {t_times:.3f} s")
    t_col, _ = best_of(repeat, lambda: store.open_time)
    t_fcol, _ = best_of(repeat, lambda: store.close)
    print(f"  column getters: open_time {t_col:.3f} s, close {t_fcol:.3f} s")


if __name__ == "__main__":
    main()
