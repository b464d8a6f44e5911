"""A seeded random walk over the inputs of the one-pass reads: columns of
every buffer kind, dtype and stride, time columns in every unit and zone with
NaT holes and the ends of their ranges, given to `Ohlcv.from_pandas`,
`collect` and `Backtest.signal_list`. Each must give exactly what the same
values give as lists of Python objects, which go element by element: the
results bit for bit, or the same error.

VUZAD_FUZZ_RUNS sets the number of runs (each its own seed), for a longer
walk than the suite's."""

import array
import datetime as dt
import os
import random
import struct
import types

import pytest

np = pytest.importorskip("numpy")
pd = pytest.importorskip("pandas")

import _lib  # noqa: E402
from vuzad_core import Backtest, Ohlcv, Signal  # noqa: E402
from conftest import ctx_of  # noqa: E402

RUNS = int(os.environ.get("VUZAD_FUZZ_RUNS", "60"))
SEED = 26
PRICES = ["open", "high", "low", "close", "volume"]
TIMES = ["open_time", "close_time", "time"]
# Lengths at and around the parts a one-pass read copies at a time.
LENGTHS = [0, 1, 2, 3, 7, 4095, 4096, 4097, 8193]
SPECIAL = [
    float("nan"),
    struct.unpack("<d", struct.pack("<Q", 0x7FF8_0000_0000_0ABC))[0],
    -0.0,
    0.0,
    float("inf"),
    float("-inf"),
    5e-324,
    -2.5,
    1e308,
]


def floats(rng, n):
    return [rng.choice(SPECIAL) if rng.random() < 0.2 else rng.uniform(-1e6, 1e6) for _ in range(n)]


# Each maker turns a list of n floats into a column of one kind.
FLOAT_KINDS = {
    "list": list,
    "tuple": tuple,
    "float64": np.array,
    "float64 every other": lambda v: np.repeat(np.array(v, dtype=np.float64), 2)[::2],
    "float64 reversed": lambda v: np.array(v[::-1], dtype=np.float64)[::-1],
    "float64 byte-swapped": lambda v: np.array(v, dtype=">f8"),
    "float32": lambda v: np.array(v, dtype=np.float32),
    "int64": lambda v: np.arange(len(v), dtype=np.int64),
    "object": lambda v: np.array(v, dtype=object),
    "array d": lambda v: array.array("d", v),
    "array f": lambda v: array.array("f", v),
    "memoryview d": lambda v: memoryview(array.array("d", v)),
    "memoryview every other": lambda v: memoryview(array.array("d", v * 2))[::2],
    "Series": pd.Series,
    "Series, labels reversed": lambda v: pd.Series(v, index=range(len(v), 0, -1), dtype="float64"),
    "Series of a strided array": lambda v: pd.Series(np.repeat(np.array(v, dtype=np.float64), 2)[::2], copy=False),
    "Index": lambda v: pd.Index(v, dtype="float64"),
    "Series float32": lambda v: pd.Series(v, dtype="float32"),
    "Series object": lambda v: pd.Series(v, dtype=object),
}
# Kinds whose elements fail to convert: a row for each element, pandas' NA
# for a NaN.
FAILING_FLOAT_KINDS = {
    "float64 2-D column": lambda v: np.array(v, dtype=np.float64).reshape(-1, 1),
    "Series Float64": lambda v: pd.Series(v, dtype="Float64"),
}


def float_kind(rng):
    kinds = FAILING_FLOAT_KINDS if rng.random() < 0.05 else FLOAT_KINDS
    return kinds[rng.choice(sorted(kinds))]


# Counts of each unit that a datetime can hold, and the ends of its range.
DATETIME_RANGE = {"s": (-62_135_596_800, 253_402_300_799)}
DATETIME_RANGE["ms"] = tuple(c * 1_000 + f for c, f in zip(DATETIME_RANGE["s"], (0, 999)))
DATETIME_RANGE["us"] = tuple(c * 1_000_000 + f for c, f in zip(DATETIME_RANGE["s"], (0, 999_999)))
DATETIME_RANGE["ns"] = (-(2**63) + 1, 2**63 - 1)


def counts(rng, unit, n):
    least, most = DATETIME_RANGE[unit]
    edges = [least, least + 1, most, most - 1, 0, -1]
    if unit == "ns":
        edges += [-9_223_372_036_000_000_001, -(2**63) + 2]
    else:
        edges += [least - 1, most + 1]  # beyond datetime: the element walk's error
    out = []
    beyond = rng.random() < 0.1  # whether this column may reach beyond datetime
    for _ in range(n):
        r = rng.random()
        if r < 0.15:
            out.append(None)  # NaT
        elif r < 0.2:
            out.append(rng.choice(edges if beyond else edges[:6]))
        else:
            out.append(
                rng.randint(-(10**9), 2 * 10**9) * (1 if unit == "s" else {"ms": 10**3, "us": 10**6, "ns": 10**9}[unit])
                + rng.randrange({"s": 1, "ms": 1_000, "us": 1_000_000, "ns": 1_000_000_000}[unit])
            )
    return out


def zones():
    """The zones of UTC, each of which a column is read in one pass in, and
    others, which go element by element or fail there."""
    utc = {"UTC": "UTC", "timezone.utc": dt.timezone.utc, "zero offset named Z": dt.timezone(dt.timedelta(0), "Z")}
    other = {"+01:00": dt.timezone(dt.timedelta(hours=1)), "naive": None}
    for names, module, make in (
        (utc, "zoneinfo", lambda m: m.ZoneInfo("UTC")),
        (utc, "pytz", lambda m: m.utc),
        (utc, "dateutil.tz", lambda m: m.tzutc()),
        (other, "zoneinfo", lambda m: m.ZoneInfo("Europe/London")),
    ):
        try:
            zone = make(__import__(module, fromlist=["_"]))
        except Exception:
            continue
        names[f"{module} {zone}"] = zone
    return utc, other


UTC_ZONES, OTHER_ZONES = zones()


def time_column(rng, n):
    unit = rng.choice(["s", "ms", "us", "ns"])
    zones = UTC_ZONES if rng.random() < 0.9 else OTHER_ZONES
    zone = zones[rng.choice(sorted(zones))]
    values = counts(rng, unit, n)
    stride = rng.random() < 0.15
    raw = np.array(
        [np.datetime64("NaT" if c is None else c, unit) for c in values] * (2 if stride else 1),
        dtype=f"datetime64[{unit}]",
    )
    if stride:
        raw = raw[::2]
    naive = pd.Series(raw, copy=False)
    column = naive if zone is None else naive.dt.tz_localize("UTC").dt.tz_convert(zone)
    form = rng.random()
    if form < 0.1:
        return column.astype(object)
    if form < 0.15:
        return list(column)
    if form < 0.2:
        return pd.DatetimeIndex(column)
    return column


def made(make):
    """What `make` returns, or None when the column cannot be made."""
    try:
        return make()
    except Exception:
        return None


def outcome(call):
    """The result with every float as its bits and every other value as it
    is, or the error's type and text."""
    try:
        result = call()
    except BaseException as e:  # the library's internal fault included
        if isinstance(e, (KeyboardInterrupt, SystemExit)):
            raise
        return type(e).__name__, str(e)
    return bits(result)


def bits(value):
    if isinstance(value, float):
        return struct.pack("<d", value)
    if isinstance(value, (list, tuple)):
        return type(value)(bits(v) for v in value)
    if isinstance(value, dict):
        return {k: bits(v) for k, v in value.items()}
    return value


def store_values(store):
    return [b.to_dict() for b in store.bars]


class AsLists:
    """The columns, each handed out as a list of its elements when read."""

    def __init__(self, columns):
        self.columns = columns

    def __getattr__(self, name):
        if name not in self.columns:
            raise AttributeError(name)
        column = self.columns[name]
        return None if column is None else list(column)


def random_frame(rng):
    n = rng.choice(LENGTHS) if rng.random() < 0.5 else rng.randint(0, 50)
    as_data_frame = rng.random() < 0.3
    columns = {}
    for name in PRICES + TIMES:
        r = rng.random()
        if r < 0.2:
            continue  # absent
        if r < 0.25 and not as_data_frame:
            columns[name] = None
            continue
        length = n + rng.choice([-1, 1]) if not as_data_frame and rng.random() < 0.015 else n
        length = max(length, 0)
        if name in PRICES:
            make = float_kind(rng)
            column = made(lambda: make(floats(rng, length)))
        else:
            column = made(lambda: time_column(rng, length))
        if column is not None and not (as_data_frame and getattr(column, "ndim", 1) != 1):
            columns[name] = column
    if as_data_frame:
        frame = made(
            lambda: pd.DataFrame(
                {
                    k: (list(v) if isinstance(v, (list, tuple, array.array, memoryview)) else v)
                    for k, v in columns.items()
                }
            )
        )
        if frame is not None:
            return frame, {k: frame[k] for k in frame.columns}
    return types.SimpleNamespace(**columns), columns


def check_from_pandas(rng):
    frame, columns = random_frame(rng)
    assert outcome(lambda: store_values(Ohlcv.from_pandas(frame))) == outcome(
        lambda: store_values(Ohlcv.from_pandas(AsLists(columns)))
    )


SMA = _lib.Incr_fn_sma_37499f
CROSS = _lib.Incr_fn_cross_2e18b2


def check_collect(rng):
    n = rng.choice(LENGTHS[:7]) if rng.random() < 0.3 else rng.randint(1, 40)
    xs = [made(lambda: float_kind(rng)(floats(rng, n))) for _ in range(2)]
    xs = [x if x is not None else floats(rng, n) for x in xs]
    length = rng.randint(1, 5)
    assert outcome(lambda: SMA(ctx_of(n)).collect(xs[0], length)) == outcome(
        lambda: SMA(ctx_of(n)).collect(list(xs[0]), length)
    )
    assert outcome(lambda: CROSS(ctx_of(n)).collect(xs[0], xs[1])) == outcome(
        lambda: CROSS(ctx_of(n)).collect(list(xs[0]), list(xs[1]))
    )


SIGNAL_KINDS = {
    "list": list,
    "tuple": tuple,
    "object array": lambda v: np.array(v + [None], dtype=object)[:-1],
    "Series": lambda v: pd.Series(v, dtype=object),
    "Series, labels reversed": lambda v: pd.Series(v, index=range(len(v), 0, -1), dtype=object),
    "float64 array": lambda v: np.array([1.0] * len(v)),
}


def check_signal_list(rng):
    n = rng.randint(1, 30)
    signals = [
        rng.choice([None, None, Signal.Size(1.0), Signal.Size(-2.0), Signal.CloseAll(), Signal.Long()])
        for _ in range(rng.randint(0, n + 2))
    ]

    def run(s):
        bt = Backtest(ctx_of(n))
        bt.signal_list(s)
        return bt.ctx.bar_index, bt.equity_list, [t.to_dict() for t in bt.trades]

    kind = rng.choice(sorted(SIGNAL_KINDS))
    column = SIGNAL_KINDS[kind](signals)
    assert outcome(lambda: run(column)) == outcome(lambda: run(list(column)))


@pytest.mark.filterwarnings("ignore")  # numpy's and pandas' own warnings, alike on both paths
@pytest.mark.parametrize(
    "check", [check_from_pandas, check_collect, check_signal_list], ids=["from_pandas", "collect", "signal_list"]
)
def test_one_pass_reads_equal_the_element_walk(check):
    for run in range(RUNS):
        rng = random.Random(f"{SEED}/{check.__name__}/{run}")
        try:
            check(rng)
        except AssertionError as e:
            raise AssertionError(f"run {run} of {check.__name__}") from e
