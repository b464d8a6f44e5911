"""Sequence arguments, as every callable that takes one reads them: like
Python's `list(seq)`, an error from `__len__` propagates and a length is only
a hint that sizes nothing beyond the elements delivered; a failed call changes
nothing; a float buffer is read in one pass with exactly the result of the
element-by-element path, as are pandas columns of float64."""

import array
import math
import struct
import subprocess
import sys
import textwrap

import numpy as np
import pandas as pd
import pytest

import _lib
import vuzad_core as vc
from vuzad_core import Backtest, Ohlcv, Signal
from conftest import ASAN, HOUR, HOURLY_T0 as T0, ctx_of, fields, frame, hourly_bar, same

SMA = _lib.Incr_fn_sma_37499f
BARSSINCE = _lib.Incr_fn_barssince_738b6b
HIGHEST = _lib.Incr_fn_highest_7a8c77
CROSS = _lib.Incr_fn_cross_2e18b2


class Sequence:
    """`items` behind a `__len__` that raises `length` (an exception) or
    returns it (a number; by default the true length). `__getitem__` counts
    its reads and gives the items, then IndexError; or, when `endless`, goes
    on giving the last item. So that a walk that never stops fails fast
    instead of hanging, it raises RuntimeError past a bound."""

    BOUND = 10_000

    def __init__(self, items, length=None, endless=False):
        self.items, self.length, self.endless, self.reads = list(items), length, endless, 0

    def __len__(self):
        if isinstance(self.length, BaseException):
            raise self.length
        return len(self.items) if self.length is None else self.length

    def __getitem__(self, i):
        self.reads += 1
        if self.reads > self.BOUND:
            raise RuntimeError("read past every bound: the walk does not stop")
        if i < len(self.items):
            return self.items[i]
        if self.endless:
            return self.items[-1]
        raise IndexError(i)


class Indexable:
    """A sequence with no length at all: only `__getitem__`."""

    def __init__(self, items):
        self.items = list(items)

    def __getitem__(self, i):
        return self.items[i]


def trades(bt):
    return [t.to_dict() for t in bt.trades]


def bars_of(store):
    return [fields(b) for b in store.bars]


# Each callable that takes a sequence: a fresh receiver, valid elements, and a
# call on the receiver that returns what a caller can observe afterwards.
CALLABLES = {
    "collect floats": (lambda: SMA(ctx_of(5)), [1.0, 2.0, 4.0, 8.0], lambda ind, s: ind.collect(s, 2)),
    "collect bools": (lambda: BARSSINCE(ctx_of(5)), [False, True, None, False], lambda ind, s: ind.collect(s)),
    "Ohlcv.from_bars": (lambda: None, [hourly_bar(0), hourly_bar(1)], lambda _, s: bars_of(Ohlcv.from_bars(s))),
    "Ohlcv.push_many": (
        lambda: Ohlcv.from_bars([hourly_bar(0)]),
        [hourly_bar(1), hourly_bar(2)],
        lambda store, s: (store.push_many(s), len(store), bars_of(store)),
    ),
    "from_pandas prices": (lambda: None, [1.0, 2.0], lambda _, s: bars_of(Ohlcv.from_pandas(frame(close=s)))),
    "from_pandas times": (lambda: None, [T0, T0 + HOUR], lambda _, s: bars_of(Ohlcv.from_pandas(frame(time=s)))),
    "Backtest.signal_list": (
        lambda: Backtest(ctx_of(5)),
        [Signal.Size(1), None, Signal.Size(-1), None],
        lambda bt, s: (bt.signal_list(s), bt.ctx.bar_index, bt.equity_list, trades(bt)),
    ),
    "expectancy": (lambda: None, [1.0, -2.0, 3.0, 0.5], lambda _, s: vc.expectancy(s)),
}


@pytest.mark.parametrize("endless", [False, True], ids=["ends", "endless"])
@pytest.mark.parametrize(
    "length",
    [KeyboardInterrupt("from __len__"), ValueError("from __len__"), MemoryError("from __len__"), -1, 2**64],
    ids=["KeyboardInterrupt", "ValueError", "MemoryError", "negative", "beyond an index"],
)
@pytest.mark.parametrize("name", CALLABLES)
def test_a_failing_len_raises_what_list_raises_and_changes_nothing(name, length, endless):
    make, items, call = CALLABLES[name]
    seq = Sequence(items, length, endless)
    with pytest.raises(BaseException) as expected:
        list(seq)
    receiver = make()
    with pytest.raises(BaseException) as info:
        call(receiver, seq)
    assert type(info.value) is type(expected.value) and str(info.value) == str(expected.value)
    if isinstance(length, BaseException):
        assert info.value is length  # the caller's own exception, not a copy
    assert seq.reads == 0
    # The receiver is as it was: the next call sees what a fresh one sees.
    assert same(call(receiver, items), call(make(), items))


LENGTH_HINTS = {
    "TypeError from __len__": lambda items: Sequence(items, TypeError("no length")),
    "no __len__": Indexable,
    "claims 2**62": lambda items: Sequence(items, 2**62),
    "claims 2**40": lambda items: Sequence(items, 2**40),
    "claims fewer": lambda items: Sequence(items, 1),
}


@pytest.mark.parametrize("hint", LENGTH_HINTS)
@pytest.mark.parametrize("name", CALLABLES)
def test_a_length_is_only_a_hint(name, hint):
    make, items, call = CALLABLES[name]
    assert same(call(make(), LENGTH_HINTS[hint](items)), call(make(), list(items)))


@pytest.mark.skipif(ASAN, reason="AddressSanitizer reserves the address space that the limit would count")
def test_an_allocation_that_fails_is_a_memory_error_and_changes_nothing():
    # A child process whose address space is capped just above what it uses:
    # each list below is there already, and its conversion needs more room
    # than the cap leaves.
    code = textwrap.dedent(
        """
        import resource
        import _lib, vuzad_core as vc
        bars = [vc.OhlcvBar(open=1.0)] * 4_000_000
        floats = [1.0] * 8_000_000
        store = vc.Ohlcv.from_bars(bars[:2])
        ind = _lib.Incr_fn_sma_37499f(vc.Ctx(store))
        used = int(next(l for l in open("/proc/self/status") if l.startswith("VmSize:")).split()[1]) * 1024
        resource.setrlimit(resource.RLIMIT_AS, (used + (48 << 20), resource.RLIM_INFINITY))
        for call in (lambda: store.push_many(bars), lambda: vc.Ohlcv.from_bars(bars),
                     lambda: vc.expectancy(floats), lambda: ind.collect(floats, 2)):
            try:
                call()
                print("returned")
            except BaseException as e:
                print(type(e).__name__)
        print(len(store), ind.collect([1.0, 3.0], 2))
        """
    )
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=120)
    assert out.stdout.split("\n") == ["MemoryError"] * 4 + ["2 [nan, 2.0]", ""], out.stderr


def run_child(code):
    out = subprocess.run([sys.executable, "-c", textwrap.dedent(code)], capture_output=True, text=True, timeout=120)
    assert out.returncode == 0, out.stderr
    return out.stdout.split("\n")[:-1]


def test_an_element_of_a_tuple_result_that_cannot_be_made_is_a_memory_error():
    pytest.importorskip("_testcapi")
    # The interpreter's allocator, made to fail the k-th allocation of one
    # call from there on, with the free lists of floats and pairs emptied so
    # that the results are allocated: each call raises MemoryError or
    # returns a whole result, and no error is left behind.
    outcomes = run_child(
        """
        import _testcapi, _lib, vuzad_core as vc
        store = vc.Ohlcv.from_bars([vc.OhlcvBar(high=2.0 + i, low=0.5 + i) for i in range(50)])
        seen = set()
        for call in ("next", "collect"):
            for k in range(40):
                ctx = vc.Ctx(store)
                ind = _lib.Incr_fn_aroon_7db472(ctx)
                for _ in range(6):
                    ctx.next()
                    ind.next(3)
                ctx.next()
                taken = None
                taken = [float(i) + 0.5 for i in range(5000)], [(i, -i) for i in range(5000)]
                _testcapi.set_nomemory(k, k + 1)
                try:
                    result = ind.next(3) if call == "next" else ind.collect(3)
                    outcome = "result"
                except BaseException as e:
                    outcome = type(e).__name__
                finally:
                    _testcapi.remove_mem_hooks()
                if outcome == "result":
                    repr(result)  # every element is there
                seen.add((call, outcome))
        for call, outcome in sorted(seen):
            print(call, outcome)
        """
    )
    assert {"collect MemoryError", "next MemoryError"} <= set(outcomes)
    assert set(outcomes) <= {"collect MemoryError", "collect result", "next MemoryError", "next result"}


def test_a_pandas_module_that_leaves_sys_modules_while_asked_is_not_used_after():
    # The recognition of pandas columns asks sys.modules["pandas"] for its
    # classes; this module removes itself there, dropping the interpreter's
    # last reference to it, and the interpreter's fallback to `__getattr__`
    # then uses it again.
    lines = run_child(
        """
        import sys, types
        import vuzad_core as vc

        class Leaving(types.ModuleType):
            def __getattribute__(self, name):
                if name in ("Series", "Index"):
                    sys.modules.pop("pandas", None)
                    raise AttributeError(name)
                return super().__getattribute__(name)

            def __getattr__(self, name):
                raise AttributeError(f"{type(self).__name__} {self.__dict__}")

        sys.modules["pandas"] = Leaving("pandas")
        print(vc.Ohlcv.from_pandas(types.SimpleNamespace(close=(1.0, 2.0))).close, "pandas" in sys.modules)
        """
    )
    assert lines == ["[1.0, 2.0] False"]


# ---- float buffers ----

NAN_PAYLOAD = struct.unpack("<d", struct.pack("<Q", 0x7FF8_0000_0000_0ABC))[0]
VALUES = [1.5, -0.0, NAN_PAYLOAD, math.inf, -math.inf, 5e-324, -2.25, 0.0, 1e308]

BUFFERS = {
    "float64": np.array,
    "array d": lambda v: array.array("d", v),
    "float64 empty": lambda v: np.array([], dtype=np.float64),
    "float64 reversed": lambda v: np.array(v[::-1])[::-1],
    "float64 every other": lambda v: np.repeat(np.array(v), 2)[::2],
    "float64 byte-swapped": lambda v: np.array(v, dtype=">f8"),
    "float64 read-only": lambda v: np.frombuffer(np.array(v).tobytes()),
    "float64 2-D column": lambda v: np.array(v).reshape(-1, 1),
    "float64 2-D row": lambda v: np.array(v).reshape(1, -1),
    "float64 masked": lambda v: np.ma.masked_array(v, mask=[i % 3 == 0 for i in range(len(v))]),
    "float32": lambda v: np.array(v, dtype=np.float32),
    "int64": lambda v: np.arange(len(v)),
    "object": lambda v: np.array(v, dtype=object),
    "datetime64": lambda v: np.arange(len(v)).astype("datetime64[s]"),
    "array f": lambda v: array.array("f", v),
    "memoryview of d": lambda v: memoryview(array.array("d", v)),
    "memoryview every other": lambda v: memoryview(array.array("d", v * 2))[::2],
    "memoryview 2-D": lambda v: memoryview(array.array("d", v[:8])).cast("B").cast("d", (2, 4)),
    "memoryview of f": lambda v: memoryview(array.array("f", v)),
    "pandas float64": pd.Series,
    "pandas float64 Index": lambda v: pd.Index(v, dtype="float64"),
    "pandas float64 labels not a range": lambda v: pd.Series(v, index=range(len(v), 0, -1)),
    "pandas float64 of a strided array": lambda v: pd.Series(np.repeat(np.array(v), 2)[::2], copy=False),
    "pandas float64 empty": lambda v: pd.Series([], dtype="float64"),
    "pandas float64 subclass": lambda v: SeriesSubclass(v),
    "pandas float32": lambda v: pd.Series(v, dtype="float32"),
    "pandas int64": lambda v: pd.Series(range(len(v))),
    "pandas bool": lambda v: pd.Series([i % 2 == 0 for i in range(len(v))]),
    "pandas object": lambda v: pd.Series(v, dtype=object),
    "pandas nullable Float64": lambda v: pd.Series(v, dtype="Float64"),
    "pandas nullable Float64 with NA": lambda v: pd.Series([1.5, None, 2.0], dtype="Float64"),
    "pandas empty object": lambda v: pd.Series([], dtype=object),
}


class SeriesSubclass(pd.Series):
    """A subclass iterates as it likes: it is read element by element."""

    def __iter__(self):
        return (v * 2.0 for v in super().__iter__())


FLOAT_CALLS = {
    "highest collect": lambda x: HIGHEST(ctx_of(len(VALUES))).collect(x, 1),
    "cross collect, list beside": lambda x: CROSS(ctx_of(len(VALUES))).collect(x, VALUES[::-1]),
    "expectancy": vc.expectancy,
    "from_pandas column": lambda x: Ohlcv.from_pandas(frame(close=x)).close,
}


def outcome(call, make):
    """The result with every float as its bits, or the error's type and text
    (also of making the argument)."""
    try:
        result = call(make())
    except Exception as e:
        return type(e), str(e)
    return [struct.pack("<d", v) if isinstance(v, float) else v for v in np.atleast_1d(result).tolist()]


@pytest.mark.filterwarnings("ignore")  # numpy's own warnings, alike on both paths
@pytest.mark.parametrize("call", FLOAT_CALLS)
@pytest.mark.parametrize("buffer", BUFFERS)
def test_a_buffer_converts_as_its_elements_do(buffer, call):
    x = BUFFERS[buffer](VALUES)
    assert outcome(FLOAT_CALLS[call], lambda: x) == outcome(FLOAT_CALLS[call], lambda: list(x))


@pytest.mark.parametrize("make", [np.array, lambda v: array.array("d", v)], ids=["float64", "array d"])
def test_a_float_buffer_keeps_every_bit(make):
    # highest over one bar gives back its input, -0.0 and all; an na result
    # is always the one quiet NaN, whatever NaN came in.
    got = HIGHEST(ctx_of(len(VALUES))).collect(make(VALUES), 1)
    quiet = struct.pack("<d", float("nan"))
    assert [struct.pack("<d", v) for v in got] == [quiet if math.isnan(v) else struct.pack("<d", v) for v in VALUES]
