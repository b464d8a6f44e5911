"""pandas interchange of the bar store: `Ohlcv.from_pandas` against copying
the frame's columns out of pandas, beside `from_bars` of the same bars and
pandas' own half of the trip, `DataFrame.to_dict("list")`; its columns as
lists, ndarrays, Series and Python objects; `to_pandas` beside
`DataFrame(dict_of_lists)` (of ready lists of floats and datetimes, and of
to_dict's lists); and the column getters."""

import functools
from collections import deque
from types import SimpleNamespace

import pandas as pd

import vuzad_core as vc

from .data import COLUMNS, PRICE_COLUMNS
from .measure import Agreement, Row, agree, best_of, ratio


def drain(values):
    deque(values, maxlen=0)


def iterate_columns(frame, names):
    # What reading columns element by element costs alone: one Python
    # object per element of a Series (a float, or a Timestamp for a time).
    for name in names:
        drain(getattr(frame, name))


def copy_columns(frame, names):
    """The columns copied out of the frame, the times as their int64 counts:
    the least a load of the frame into native memory can cost."""
    return [
        frame[name].dt.tz_convert(None).to_numpy().view("int64").copy()
        if name not in PRICE_COLUMNS
        else frame[name].to_numpy(copy=True)
        for name in names
    ]


def epoch_ns(column):
    return pd.Series(column).dt.as_unit("ns").astype("int64").to_numpy()


def frames_agree(back, frame):
    """Column by column: the same names in the same order, prices bit-equal,
    times equal to the nanosecond."""
    if list(back.columns) != list(frame.columns) or len(back) != len(frame):
        return Agreement(False, float("inf"), f"columns {list(back.columns)}, {len(back):,} rows")
    worst, details, ok = 0.0, [], True
    for name in COLUMNS:
        if name in PRICE_COLUMNS:
            got = agree(back[name].to_numpy(), frame[name].to_numpy(), rtol=0.0, atol=0.0)
        else:
            got = agree(epoch_ns(back[name]).astype(float), epoch_ns(frame[name]).astype(float), rtol=0.0, atol=0.0)
        worst = max(worst, got.max_diff)
        ok = ok and got.ok
        if not got.ok:
            details.append(f"{name}: {got.detail}")
    return Agreement(ok, worst, "; ".join(details) or "all seven columns equal (times to the nanosecond)")


def python_datetimes(column):
    return pd.DatetimeIndex(column).to_pydatetime().tolist()


def run(bench):
    m = bench.market
    frame, repeat = m.frame, bench.slow_repeat

    # ---- from_pandas ----
    ours, store = best_of(repeat, lambda: vc.Ohlcv.from_pandas(frame))
    floor, _ = best_of(repeat, lambda: copy_columns(frame, COLUMNS))
    copy_key = bench.floor_key("the columns copied out of the frame (to_numpy(copy=True), times as int64)")
    row = bench.add(Row("Ohlcv.from_pandas(df)", m.n, ours, floor=floor, floor_key=copy_key, peer='df.to_dict("list")'))
    row.peer_value, lists = best_of(repeat, lambda: frame.to_dict("list"))
    checks = [agree(getattr(store, name), frame[name].to_numpy(), rtol=0.0, atol=0.0) for name in PRICE_COLUMNS]
    row.check = Agreement(
        all(c.ok for c in checks),
        max(c.max_diff for c in checks),
        "five price columns bit-equal"
        if all(c.ok for c in checks)
        else "; ".join(c.detail for c in checks if not c.ok),
    )
    row.notes.append("times are checked by the round trip of to_pandas")
    bench.goal("from_pandas(df): at most 10x copying its columns out of pandas", ratio(ours, floor), 10.0)
    bars = store.bars
    from_bars = bench.add(Row("  ... against from_bars", m.n, ours, peer="Ohlcv.from_bars(the same OhlcvBars)"))
    from_bars.peer_value, _ = best_of(repeat, lambda: vc.Ohlcv.from_bars(bars))
    bench.goal(
        "from_pandas(df): faster than from_bars of the same bars", ratio(ours, from_bars.peer_value), 1.0, below=True
    )
    bars = None

    floats = frame[PRICE_COLUMNS]
    ours, _ = best_of(repeat, lambda: vc.Ohlcv.from_pandas(floats))
    floor, _ = best_of(repeat, lambda: copy_columns(frame, PRICE_COLUMNS))
    bench.add(
        Row(
            "  ... the five float columns only",
            m.n,
            ours,
            floor=floor,
            floor_key=copy_key,
            peer='df[five float columns].to_dict("list")',
            peer_value=best_of(repeat, lambda: floats.to_dict("list"))[0],
        )
    )

    # The same five float columns as lists, as ndarrays and as the frame's
    # Series: the buffers must cost no more than the lists.
    as_lists = SimpleNamespace(**{name: frame[name].tolist() for name in PRICE_COLUMNS})
    as_arrays = SimpleNamespace(**{name: frame[name].to_numpy() for name in PRICE_COLUMNS})
    list_time, _ = best_of(repeat, lambda: vc.Ohlcv.from_pandas(as_lists))
    for label, columns in (("ndarray", as_arrays), ("Series", floats)):
        ours, _ = best_of(repeat, lambda: vc.Ohlcv.from_pandas(columns))
        bench.add(
            Row(
                f"  ... five float64 {label} columns",
                m.n,
                ours,
                peer="the same five columns as lists",
                peer_value=list_time,
            )
        )
        bench.goal(f"from_pandas: float64 {label} columns no slower than lists", ratio(ours, list_time), 1.0)
    as_lists = as_arrays = None

    # Columns of Python objects go element by element.
    objects = SimpleNamespace(
        **{name: python_datetimes(frame[name]) for name in ("open_time", "close_time")},
        **{name: frame[name].astype(object) for name in PRICE_COLUMNS},
    )
    ours, _ = best_of(repeat, lambda: vc.Ohlcv.from_pandas(objects))
    floor, _ = best_of(repeat, lambda: iterate_columns(objects, COLUMNS))
    bench.add(
        Row(
            "  ... datetime lists, object float columns",
            m.n,
            ours,
            floor=floor,
            floor_key=bench.floor_key("iterating the columns once"),
            peer="Ohlcv.from_bars(the same OhlcvBars)",
            peer_value=from_bars.peer_value,
        )
    )
    objects = None

    # ---- to_pandas ----
    ours, back = best_of(repeat, store.to_pandas)
    # The seven columns as lists, ready made: floats and UTC datetimes (None
    # for an absent time), as the store's getters hand them out.
    ready = {name: getattr(store, name) for name in COLUMNS}
    row = bench.add(Row("store.to_pandas()", m.n, ours, peer="pd.DataFrame(seven ready lists)"))
    row.peer_value, from_ready = best_of(repeat, functools.partial(pd.DataFrame, ready))
    row.check = frames_agree(back, frame)
    if not (back.dtypes.equals(from_ready.dtypes) and back.equals(from_ready)):
        row.check = Agreement(False, float("inf"), "not the frame (types, values) that the ready lists give")
    row.notes.append(
        "the peer's lists hold floats and datetimes, as the store's getters give them; "
        "checked: the same frame as the peer's"
    )
    bench.goal("to_pandas: at most 1.5x a DataFrame from seven ready lists", ratio(ours, row.peer_value), 1.5)
    row = bench.add(Row("  ... against Timestamp lists", m.n, ours, peer='pd.DataFrame(df.to_dict("list"))'))
    row.peer_value, _ = best_of(repeat, functools.partial(pd.DataFrame, lists))
    row.notes.append("to_dict's lists hold pandas Timestamps")
    del back, from_ready, ready, lists

    # ---- column getters ----
    floor, key = bench.list_floor(m.close)
    ours, close = best_of(bench.repeat, lambda: store.close)
    bench.add(
        Row(
            "store.close",
            m.n,
            ours,
            floor=floor,
            floor_key=key,
            peer='df["close"].tolist()',
            peer_value=best_of(bench.repeat, lambda: frame["close"].tolist())[0],
            check=agree(close, m.close, rtol=0.0, atol=0.0),
        )
    )
    ours, times = best_of(repeat, lambda: store.open_time)
    floor, _ = best_of(repeat, lambda: python_datetimes(frame["open_time"]))
    bench.add(
        Row(
            "store.open_time",
            m.n,
            ours,
            floor=floor,
            floor_key=bench.floor_key("n datetimes made by pandas from an array (to_pydatetime().tolist())"),
            peer='df["open_time"].tolist()',
            peer_value=best_of(repeat, lambda: frame["open_time"].tolist())[0],
            check=agree(epoch_ns(times).astype(float), epoch_ns(frame["open_time"]).astype(float), rtol=0.0, atol=0.0),
        )
    )
