"""Helpers shared by the test files, each defined once here: comparing
results, the bars and cursors the tests run on, collecting an indicator over
them, and running code on another thread."""

import contextlib
import datetime as dt
import gc
import math
import pathlib
import re
import sys
import threading
import types

import pytest

from vuzad_core import Ctx, Ohlcv, OhlcvBar

UTC = dt.timezone.utc
HOUR = dt.timedelta(hours=1)
ROOT = pathlib.Path(__file__).resolve().parent.parent


def utc(*args):
    """A timezone-aware UTC datetime."""
    return dt.datetime(*args, tzinfo=UTC)


# ---- comparing results ----


def same(a, b):
    """Whether a caller cannot tell `a` from `b`: equal values of one type, a
    NaN matching any NaN and a zero only a zero of its sign, element by element
    through lists, tuples and dicts (keys in the same order)."""
    if type(a) is not type(b):
        return False
    if isinstance(a, (list, tuple)):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    if isinstance(a, dict):
        return list(a) == list(b) and all(same(a[k], b[k]) for k in a)
    if isinstance(a, float):
        if math.isnan(a) or math.isnan(b):
            return math.isnan(a) and math.isnan(b)
        return a == b and math.copysign(1.0, a) == math.copysign(1.0, b)
    return a == b


def assert_same(actual, expected):
    """Asserts that a caller cannot tell the results apart (`same`), evaluation
    by evaluation, naming the first that differs."""
    assert len(actual) == len(expected), f"{len(actual)} results, {len(expected)} expected"
    for i, (a, b) in enumerate(zip(actual, expected)):
        assert same(a, b), f"evaluation {i}: {a!r} != {b!r}"


def _matches(a, b, rel, abs_):
    if isinstance(b, tuple):
        return isinstance(a, tuple) and len(a) == len(b) and all(_matches(x, y, rel, abs_) for x, y in zip(a, b))
    if b is None or isinstance(b, int):  # bools included
        return a == b and type(a) is type(b)
    if math.isnan(b):
        return isinstance(a, float) and math.isnan(a)
    return isinstance(a, float) and math.isclose(a, b, rel_tol=rel, abs_tol=abs_)


def assert_values(actual, expected, rel=0.0, abs_=0.0):
    """Asserts results evaluation by evaluation: NaN for NaN, ints, bools and
    None exactly and of their own type, other floats within `rel` and `abs_`
    (exactly by default), tuples element by element."""
    assert len(actual) == len(expected), f"{len(actual)} results, {len(expected)} expected"
    for i, (a, b) in enumerate(zip(actual, expected)):
        assert _matches(a, b, rel, abs_), f"evaluation {i}: {a!r} != {b!r}"


def assert_matches_reference(actual, expected):
    """Against a whole-window reference: sums formed in another order may
    differ in the last bits."""
    assert_values(actual, expected, rel=1e-9, abs_=1e-9)


# ---- bars, stores and cursors ----

HOURLY_T0 = utc(2024, 1, 1, 9)


def hourly_bar(i):
    """Bar i of an hourly series from HOURLY_T0; its open price i identifies it."""
    return OhlcvBar(
        open_time=HOURLY_T0 + i * HOUR,
        close_time=HOURLY_T0 + (i + 1) * HOUR,
        open=float(i),
        high=i + 1.0,
        low=i - 1.0,
        close=i + 0.5,
        volume=10.0 * i,
    )


def hourly_store(n, timeframe=None):
    o = Ohlcv.from_bars([hourly_bar(i) for i in range(n)])
    if timeframe is not None:
        o.timeframe = timeframe
    return o


def ramp_bars(n, start=None, step=dt.timedelta(days=1)):
    """n bars opening at 10 + index and closing at 10.5 + index (high 11 +
    index, low 9 + index, volume 1). With `start` they open every `step` from
    it and close a step later; without it they have no times."""

    def times(i):
        return {} if start is None else dict(open_time=start + i * step, close_time=start + (i + 1) * step)

    return [
        OhlcvBar(**times(i), open=10.0 + i, high=11.0 + i, low=9.0 + i, close=10.5 + i, volume=1.0) for i in range(n)
    ]


def ramp_store(n):
    return Ohlcv.from_bars(ramp_bars(n))


# Whether this process runs under AddressSanitizer, whose reservations and
# quarantine a measure of the address space or resident memory would count.
ASAN = pathlib.Path("/proc/self/maps").exists() and "libasan" in pathlib.Path("/proc/self/maps").read_text()


def frame(**columns):
    """An object with the given columns as attributes, all that
    `Ohlcv.from_pandas` reads of a data frame."""
    return types.SimpleNamespace(**columns)


def fields(bar):
    """A bar's fields, or None for no bar."""
    return None if bar is None else bar.to_dict()


def make_ctx(rows):
    """A cursor on bars from (open, high, low, close, volume) rows."""
    return Ctx(Ohlcv.from_bars([OhlcvBar(open=o, high=h, low=lo, close=c, volume=v) for o, h, lo, c, v in rows]))


def flat_rows(count, price=5.0, volume=100.0):
    return [(price, price, price, price, volume)] * count


def close_rows(closes):
    """Rows whose four prices are the close."""
    return [(c, c, c, c, 1.0) for c in closes]


def hl_rows(highs, lows):
    """Rows of the given highs and lows, the other prices at the low."""
    return [(lo, h, lo, lo, 1.0) for h, lo in zip(highs, lows)]


def hlc_ctx(rows):
    """A cursor on bars from (high, low, close) or (high, low, close, volume)
    rows; the open is the close, the volume 1 unless given."""
    return make_ctx([(c, h, lo, c, v[0] if v else 1.0) for h, lo, c, *v in rows])


def columns(rows):
    """The five bar columns of rows as lists: open, high, low, close, volume."""
    return [list(col) for col in zip(*rows)]


def ctx_of(count, volumes=None):
    """A cursor on `count` like bars (open 1, high 2, low 0.5, close 1.5) of
    volume 10 or the given `volumes`, for indicators fed lists."""
    volumes = [10.0] * count if volumes is None else volumes
    assert len(volumes) == count
    return make_ctx([(1.0, 2.0, 0.5, 1.5, v) for v in volumes])


def collect(cls, src, *options, bars=None, volumes=None):
    """One `collect` of a fresh `cls` on `ctx_of` as many bars as inputs (or
    `bars`), with the input list and the options positionally."""
    count = len(src) if bars is None else bars
    return cls(ctx_of(count, volumes)).collect(src, *options)


def collect_rows(cls, rows, **inputs):
    """One `collect` of a fresh `cls` on the bars of `rows`, with the inputs
    by keyword."""
    return cls(make_ctx(rows)).collect(**inputs)


# ---- the keywords of an indicator ----


def params_of(text_signature):
    """[(keyword, shown default)] of an indicator method's text signature,
    without $self."""
    items = [p.strip() for p in text_signature[1:-1].split(",")][1:]
    return [tuple(p.split("=")) for p in items]


# Options that count bars: the lengths and periods, and the %K and %D
# smoothing of the stochastic RSI.
LENGTH_OPTION = re.compile(r"_\d+_(\w*length\d?|\w*period|k|d)$")


def length_keywords(cls):
    """The keywords of the options of `cls` that count bars."""
    return [
        name for name, shown in params_of(cls.next.__text_signature__) if shown == "None" and LENGTH_OPTION.match(name)
    ]


# ---- faults and threads ----


@contextlib.contextmanager
def internal_fault(message=None):
    """Expects the library's panic exception (a BaseException subclass that no
    module exports), optionally with exactly `message`."""
    with pytest.raises(BaseException) as info:
        yield info
    assert type(info.value).__name__ == "InternalFault", repr(info.value)
    assert not isinstance(info.value, Exception)
    if message is not None:
        assert str(info.value) == message


def run_in_thread(fn):
    """Runs `fn` on a new thread; returns what it raised (any BaseException,
    the panic exception included) or None."""
    # Garbage left by earlier tests must not be collected on the other thread,
    # where dropping a thread-bound object is reported.
    gc.collect()
    caught = []

    def body():
        try:
            fn()
        except BaseException as e:  # noqa: B036 - the panic exception is a BaseException
            caught.append(e)

    t = threading.Thread(target=body)
    gc.disable()
    try:
        t.start()
        t.join()
    finally:
        gc.enable()
    return caught[0] if caught else None


def catch_unraisable(fn):
    """Runs `fn` and returns the (type, message) of every unraisable error
    reported meanwhile."""
    reports = []
    old = sys.unraisablehook
    sys.unraisablehook = lambda u: reports.append((type(u.exc_value), str(u.exc_value)))
    try:
        fn()
    finally:
        sys.unraisablehook = old
    return reports


# ---- the stubs and the committed tables ----


@pytest.fixture
def mypy_run(tmp_path):
    """Runs a mypy module (`mypy`, `mypy.stubtest`) with the repository's stubs
    first on its path, as plain `vuzad_core.pyi` and `_lib.pyi`, so they are
    checked whether or not an installed copy exists; pandas ships no types of
    its own, so its untyped import is no error. Skips without mypy."""
    import os
    import shutil
    import subprocess

    pytest.importorskip("mypy")
    shutil.copy(ROOT / "python" / "vuzad_core-stubs" / "__init__.pyi", tmp_path / "vuzad_core.pyi")
    shutil.copy(ROOT / "python" / "_lib-stubs" / "__init__.pyi", tmp_path / "_lib.pyi")
    (tmp_path / "mypy.ini").write_text("[mypy]\ndisable_error_code = import-untyped\n")

    def run(module, *args):
        config = "--mypy-config-file" if module == "mypy.stubtest" else "--config-file"
        return subprocess.run(
            [sys.executable, "-m", module, config, str(tmp_path / "mypy.ini"), *map(str, args)],
            capture_output=True,
            text=True,
            timeout=300,
            cwd=tmp_path,
            env={**os.environ, "MYPYPATH": str(tmp_path)},
        )

    return run


def committed_table(path):
    """The Unicode version stated at the top of a committed table file (a path
    below the source root) and its range tables: name -> [(first, last)]."""
    text = (ROOT / path).read_text(encoding="ascii")
    version = re.match(r"// Unicode (\d+\.\d+\.\d+):", text).group(1)
    tables = {}
    for name, body in re.findall(r"constexpr \w+ (\w+)\[\] = \{(.*?)\};", text, re.S):
        tables[name] = [(int(lo, 16), int(hi, 16)) for lo, hi in re.findall(r"\{(0x[0-9A-F]+), (0x[0-9A-F]+)\}", body)]
    return version, tables
