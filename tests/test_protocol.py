"""The protocol every class of `_lib` follows: one contract test over the
registration table, then the protocol's rules once each, shown through the
simple average."""

import gc
import math
import struct
import subprocess
import sys
import textwrap

import pytest

import _lib
import vuzad_core as vc
from conftest import (
    ROOT,
    catch_unraisable,
    collect_rows,
    internal_fault,
    length_keywords,
    params_of,
    run_in_thread,
    same,
)
from references import WALK

sys.path.insert(0, str(ROOT / "tools"))

import make_reference  # noqa: E402
from indicator_catalog import INDICATORS  # noqa: E402

# The registration order of `_lib` after get_core_version, as the catalog
# keeps it, and what the section of each class declares (tools/make_reference.py).
CLASSES = [row.cls for row in INDICATORS]
ENTRIES = make_reference.classes()
MAIN = "Incr_fn_main_975405"

# Parameters whose kind the signatures do not tell apart from a series input:
# a float given once for all bars.
ONCE_FLOATS = {param.keyword: 1.5 for entry in ENTRIES for param in entry.params if param.kind == "value"}

Sma = _lib.Incr_fn_sma_37499f


def make_store(n):
    """n bars with distinct, plausible prices."""
    bars = []
    for i in range(n):
        base = 100.0 + 7.0 * math.sin(i * 0.7) + 0.25 * i
        bars.append(
            vc.OhlcvBar(
                open=base,
                high=base + 2.0 + (i % 3),
                low=base - 1.5 - (i % 2),
                close=base + math.cos(i),
                volume=1000.0 + 37.0 * (i % 5),
            )
        )
    return vc.Ohlcv.from_bars(bars)


def inputs_for(cls, n):
    """Arguments for `next` on each of n bars and for one `collect` over them."""
    nexts = [{} for _ in range(n)]
    collect = {}
    next_params = dict(params_of(cls.next.__text_signature__))
    for name, shown in params_of(cls.collect.__text_signature__):
        if name in ONCE_FLOATS:
            for kw in nexts:
                kw[name] = ONCE_FLOATS[name]
            collect[name] = ONCE_FLOATS[name]
        elif shown == "..." and next_params[name] == "None":  # a bool series input
            values = [None if i % 5 == 3 else (i % 3 == 0) for i in range(n)]
            for kw, v in zip(nexts, values):
                kw[name] = v
            collect[name] = values
        elif shown == "...":  # a float series input
            values = [100.0 + 5.0 * math.sin(i * 0.9 + len(name)) for i in range(n)]
            values[n // 2] = math.nan
            for kw, v in zip(nexts, values):
                kw[name] = v
            collect[name] = values
    return nexts, collect


# ---- the contract, for every registered class ----


def test_lib_all_is_exactly_the_registration_table():
    # Every class registered, none more, none missing, in the table's order.
    assert _lib.__all__ == ["get_core_version", *CLASSES]
    assert sorted(n for n in dir(_lib) if not n.startswith("__")) == sorted(_lib.__all__)
    assert _lib.get_core_version() == "0.2.0" == vc._get_core_version()
    assert _lib.get_core_version.__text_signature__ == "()"


# How each parameter kind shows in the text signatures of next and collect:
# a series input and a value given once as "=...", an option as "=None", and
# the condition, one optional bool in `next`, as "=None" there and "=..." in
# `collect`.
SHOWN = {
    "series": ("...", "..."),
    "value": ("...", "..."),
    "condition": ("None", "..."),
    "int": ("None", "None"),
    "float": ("None", "None"),
    "bool": ("None", "None"),
}


@pytest.mark.parametrize("entry", ENTRIES, ids=lambda e: e.row.cls)
def test_text_signatures(entry):
    cls = getattr(_lib, entry.row.cls)
    for method, which in ((cls.next, 0), (cls.collect, 1)):
        shown = "".join(f", {p.keyword}={SHOWN[p.kind][which]}" for p in entry.params)
        assert method.__text_signature__ == f"($self{shown})"


def test_keywords_are_numbered_uniquely_and_consecutively_within_a_class():
    numbers = [[int(p.keyword.split("_")[1]) for p in entry.params] for entry in ENTRIES if entry.params]
    for within in numbers:
        assert within == list(range(within[0], within[0] + len(within)))
    every = [n for within in numbers for n in within]
    assert len(set(every)) == len(every)


@pytest.mark.parametrize("name", CLASSES)
def test_class_contract(name):
    cls = getattr(_lib, name)
    assert cls.__name__ == name and cls.__module__ == "builtins"
    assert cls.__text_signature__ == "(ctx)" and cls.__doc__ == ""
    with pytest.raises(TypeError) as info:
        cls(object())
    assert str(info.value) == "argument 'ctx': 'object' object cannot be converted to 'Ctx'"
    assert str(info.value.__cause__) == "'object' object cannot be converted to 'Ctx'"
    with pytest.raises(TypeError) as info:
        cls()
    assert str(info.value) == f"{name}.__new__() missing 1 required positional argument: 'ctx'"
    with pytest.raises(TypeError):
        type("Sub", (cls,), {})

    next_sig, collect_sig = cls.next.__text_signature__, cls.collect.__text_signature__
    assert next_sig.startswith("($self") and collect_sig.startswith("($self")
    assert [p for p, _ in params_of(next_sig)] == [p for p, _ in params_of(collect_sig)]
    for param, shown in params_of(next_sig) + params_of(collect_sig):
        assert param.startswith("_") and shown in ("...", "None")
    assert not hasattr(cls(vc.Ctx()), "__dict__")


def next_results(cls, store, nexts):
    """What a new object's next gives on each bar of `store` in turn, called
    with the arguments in `nexts`."""
    ctx = vc.Ctx(store)
    ind = cls(ctx)
    out = []
    for kwargs in nexts:
        ctx.next()
        out.append(ind.next(**kwargs))
    return out


@pytest.mark.parametrize("name", CLASSES)
def test_collect_equals_a_next_loop(name):
    cls = getattr(_lib, name)
    n = 40
    store = make_store(n)
    nexts, collect_kwargs = inputs_for(cls, n)
    by_next = next_results(cls, store, nexts)

    ctx = vc.Ctx(store)
    ind = cls(ctx)
    collected = ind.collect(**collect_kwargs)
    assert ctx.bar_index == n - 1 and ctx.is_initialized
    if name == MAIN:
        assert by_next == [None] * n
        assert collected == {"alerts": [], "locals": {}}
        assert list(collected) == ["alerts", "locals"]
        assert ind.collect() == {"alerts": [], "locals": {}}  # no bar remains
    else:
        assert same(collected, by_next)
        assert ind.collect(**collect_kwargs) == []


# A length at either end of the 64-bit range, or far beyond the bars, makes a
# window that never fills or reaches before the first bar: every bar still
# gets its result, and no length overflows into a fault.
@pytest.mark.parametrize("length", [2**63 - 1, -(2**63), 10**12])
@pytest.mark.parametrize("name", [name for name in CLASSES if length_keywords(getattr(_lib, name))])
def test_extreme_lengths_end_without_failing(name, length):
    cls = getattr(_lib, name)
    values = collect_rows(cls, WALK[:30], **{keyword: length for keyword in length_keywords(cls)})
    assert len(values) == 30


def float_bits(values):
    """Every float of a result list as its bit pattern, through tuples."""
    out = []
    for v in values:
        for x in v if isinstance(v, tuple) else (v,):
            out.append(struct.pack("<d", x) if isinstance(x, float) else x)
    return out


QUIET_NAN = struct.pack("<d", float("nan"))


# Lengths of 0 and below meet 0/0 and NaNs of either sign inside the steps;
# an na result is still the one quiet NaN, the same in next and collect.
@pytest.mark.parametrize("length", [0, -1, 1])
@pytest.mark.parametrize("name", [name for name in CLASSES if length_keywords(getattr(_lib, name))])
def test_na_results_are_the_one_quiet_nan(name, length):
    cls = getattr(_lib, name)
    n = 12
    store = make_store(n)
    nexts, collect_kwargs = inputs_for(cls, n)
    for keyword in length_keywords(cls):
        collect_kwargs[keyword] = length
        for kw in nexts:
            kw[keyword] = length
    by_next = next_results(cls, store, nexts)
    collected = cls(vc.Ctx(store)).collect(**collect_kwargs)
    assert float_bits(collected) == float_bits(by_next)
    nans = [b for b in float_bits(collected) if isinstance(b, bytes) and math.isnan(struct.unpack("<d", b)[0])]
    assert all(b == QUIET_NAN for b in nans)


# ---- the protocol's rules, once each ----


@pytest.mark.parametrize("collector_on", [True, False])
@pytest.mark.parametrize("name", ["Incr_fn_sma_37499f", "Incr_fn_bollinger_bands_32acba"])
def test_collect_leaves_the_cycle_collector_as_it_found_it(name, collector_on):
    # Tuple results are made with the collector paused; the list is sized
    # before the loop and trimmed to the bars actually evaluated.
    store = make_store(10)
    ctx = vc.Ctx(store)
    ctx.next()
    ctx.next()
    was = gc.isenabled()
    try:
        gc.enable() if collector_on else gc.disable()
        out = getattr(_lib, name)(ctx).collect(store.close, 3)
        assert gc.isenabled() is collector_on
    finally:
        gc.enable() if was else gc.disable()
    assert len(out) == 8 and ctx.bar_index == 9


@pytest.fixture
def ctx4():
    return vc.Ctx(make_store(4))


def test_positional_and_keyword_binding(ctx4):
    a, b = Sma(vc.Ctx(make_store(4))), Sma(ctx4)
    assert same(a.collect([1, 2, 3, 4], 2), b.collect(_6680_length=2, _6679_src=[1, 2, 3, 4]))
    ind = Sma(ctx4)
    cases = [
        (
            lambda: ind.next(1.0, 2, 3),
            "Incr_fn_sma_37499f.next() takes from 0 to 2 positional arguments but 3 were given",
        ),
        (
            lambda: ind.next(1.0, _6679_src=2.0),
            "Incr_fn_sma_37499f.next() got multiple values for argument '_6679_src'",
        ),
        (lambda: ind.collect(src=[1.0]), "Incr_fn_sma_37499f.collect() got an unexpected keyword argument 'src'"),
        (lambda: Sma(ctx4, ctx4), "Incr_fn_sma_37499f.__new__() takes 1 positional arguments but 2 were given"),
    ]
    for call, message in cases:
        with pytest.raises(TypeError) as info:
            call()
        assert str(info.value) == message
    assert Sma(ctx=ctx4).collect([1.0], 1) == []  # the cursor is already at the end


def test_omitted_and_none_arguments():
    ctx = vc.Ctx(make_store(3))
    ind = Sma(ctx)
    # Omitted series input: NaN; omitted or None length: the default (14).
    assert math.isnan(ind.next()) and math.isnan(ind.next(_6680_length=None))
    assert ind.next(5.0, 1) == 5.0
    short = Sma(vc.Ctx(make_store(3)))
    assert same(short.collect(), [math.nan] * 3)


@pytest.mark.parametrize(
    "call, keyword",
    [
        (lambda ind: ind.next(None), "_6679_src"),
        (lambda ind: ind.next("1"), "_6679_src"),
        (lambda ind: ind.next(1.0, 1.5), "_6680_length"),
        (lambda ind: ind.collect("abc"), "_6679_src"),
        (lambda ind: ind.collect(5.0), "_6679_src"),
        (lambda ind: ind.collect([1.0, "x"]), "_6679_src"),
        (lambda ind: ind.collect([1.0], "3"), "_6680_length"),
    ],
)
def test_conversion_errors_leave_no_trace(call, keyword):
    ctx = vc.Ctx(make_store(4))
    ind = Sma(ctx)
    ind.next(1.0, 2)
    with pytest.raises(TypeError) as info:
        call(ind)
    assert str(info.value).startswith(f"argument '{keyword}': ")
    assert isinstance(info.value.__cause__, TypeError)
    assert not ctx.is_initialized
    # Had the failed call pushed anything, this window of two would differ.
    assert ind.next(3.0, 2) == 2.0


def test_str_is_refused_as_a_list():
    with pytest.raises(TypeError) as info:
        Sma(vc.Ctx(make_store(2))).collect("12")
    assert str(info.value) == "argument '_6679_src': a str cannot be converted to a sequence of values"


def test_sequences_of_any_kind_are_read_positionally():
    pd = pytest.importorskip("pandas")
    series = pd.Series([1.0, 2.0, 3.0], index=[10, 20, 30])
    assert Sma(vc.Ctx(make_store(3))).collect(series, 1) == [1.0, 2.0, 3.0]
    assert Sma(vc.Ctx(make_store(3))).collect((1, 2, 3), 1) == [1.0, 2.0, 3.0]
    assert Sma(vc.Ctx(make_store(3))).collect(range(1, 4), 1) == [1.0, 2.0, 3.0]


def test_list_inputs_are_read_at_the_absolute_bar_index(ctx4):
    ctx4.next()
    ctx4.next()  # on bar 1
    assert Sma(ctx4).collect(_6679_src=[10, 20, 30, 40], _6680_length=1) == [30.0, 40.0]
    shorter = Sma(vc.Ctx(make_store(4)))
    # Past its end the list reads NaN, which a warm simple average counts as 0.
    assert shorter.collect([1, 2], 1) == [1.0, 2.0, 0.0, 0.0]


def test_shared_cursor_and_independent_histories(ctx4):
    a, b = Sma(ctx4), Sma(ctx4.ref())
    assert a.collect([1, 2, 3, 4], 2)[-1] == 3.5
    assert b.collect([1, 2, 3, 4], 2) == []  # one cursor: nothing remains
    assert ctx4.bar_index == 3
    ctx4.reset()
    # b's history is its own: its window starts now, a's continues.
    assert same(b.collect([5, 6], 2), [math.nan, 5.5, 3.0, 0.0])  # past the list: NaN, counted as 0
    ctx4.reset()
    ctx4.next()
    assert a.next(10.0, 2) == 7.0  # (4 + 10) / 2: the history of the first collect
    assert b.next(10.0, 2) == 5.0  # (0 + 10) / 2: its NaN counts as 0 once warm


def test_reset_continues_the_histories():
    ctx = vc.Ctx(make_store(3))
    ind = Sma(ctx)
    assert same(ind.collect([1, 2, 3], 3), [math.nan, math.nan, 2.0])
    assert ind.collect([1, 2, 3], 3) == []
    ctx.reset()
    assert ind.collect([4, 5, 6], 3) == [3.0, 4.0, 5.0]


def test_next_without_a_step_evaluates_bar_zero_again_and_again():
    ctx = vc.Ctx(make_store(3))
    ind = Sma(ctx)
    assert same([ind.next(1.0, 2), ind.next(3.0, 2)], [math.nan, 2.0])
    assert not ctx.is_initialized
    ctx.next()
    assert ind.next(5.0, 2) == 4.0
    assert ind.collect([0, 7, 9], 2) == [6.0, 8.0]  # continues after the cursor


# The average reads no value of the bar, only its position; atr reads high,
# low and close: the two ways `next` finds its bar fail alike.
@pytest.mark.parametrize(
    "cls, args",
    [(Sma, (5.0, 2)), (_lib.Incr_fn_atr_ffd7a8, (2,))],
    ids=["position only", "bar values"],
)
def test_a_missing_bar_fails_and_leaves_no_trace(cls, args):
    store = vc.Ohlcv()
    ctx = vc.Ctx(store)
    ind = cls(ctx)
    assert ind.collect() == []
    with internal_fault() as info:
        ind.next(*args)
    assert "no bar at the cursor's index 0 (the store holds 0)" in str(info.value)
    store.push(vc.OhlcvBar(open=1.0, high=3.0, low=1.0, close=2.0))
    fresh = cls(vc.Ctx(store))
    assert same([ind.next(*args), ind.next(*args)], [fresh.next(*args), fresh.next(*args)])


def test_reentrant_calls_are_refused():
    ind = Sma(vc.Ctx(make_store(3)))

    class Reenters:
        def __float__(self):
            ind.next(1.0)
            return 1.0

    for call in (lambda: ind.next(Reenters()), lambda: ind.collect([1.0, Reenters()])):
        with pytest.raises(RuntimeError) as info:
            call()
        assert str(info.value) == "Already borrowed"
    assert ind.next(2.0, 1) == 2.0  # the borrow was released


def test_python_code_in_conversions_may_move_the_cursor():
    # No borrow of the cursor is held while an argument converts.
    ctx = vc.Ctx(make_store(4))
    ind = Sma(ctx)

    class Steps:
        def __float__(self):
            ctx.next()
            return 2.0

    assert ind.next(Steps(), 1) == 2.0
    assert ctx.bar_index == 0
    assert ind.collect([Steps(), Steps(), 3.0, 4.0], 1) == [4.0]  # converted first: the cursor stood on bar 2


def test_use_from_another_thread_is_a_fault():
    ctx = vc.Ctx(make_store(3))
    ind = Sma(ctx)
    for fn, path in [
        (lambda: ind.next(1.0), "roze_builder_workspace::Incr_fn_sma_37499f"),
        (lambda: ind.collect([1.0]), "roze_builder_workspace::Incr_fn_sma_37499f"),
        (lambda: Sma(ctx), "vuzad_core::ctx_py::PyCtx"),
    ]:
        fault = run_in_thread(fn)
        assert type(fault).__name__ == "InternalFault" and not isinstance(fault, Exception)
        assert str(fault) == f"{path} is unsendable, but sent to another thread"
    assert not ctx.is_initialized
    assert ind.next(4.0, 1) == 4.0


def test_drop_on_another_thread_is_reported():
    holder = [Sma(vc.Ctx(make_store(1)))]
    assert catch_unraisable(lambda: run_in_thread(holder.clear)) == [
        (
            RuntimeError,
            "roze_builder_workspace::Incr_fn_sma_37499f is unsendable, but is being dropped on another thread",
        )
    ]


def test_both_modules_share_the_ctx_type():
    # _lib imported first, in a fresh interpreter: its classes accept the Ctx
    # of vuzad_core, which the loader served from the same library copy.
    code = textwrap.dedent(
        """
        import _lib
        import vuzad_core
        assert _lib.__spec__.origin == vuzad_core.__spec__.origin
        bars = [vuzad_core.OhlcvBar(close=1.0)] * 2
        ctx = vuzad_core.Ctx(vuzad_core.Ohlcv.from_bars(bars))
        print(_lib.Incr_fn_sma_37499f(ctx).collect([1, 2], 1))
        """
    )
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=60)
    assert out.returncode == 0, out.stderr
    assert out.stdout.strip() == "[1.0, 2.0]"


def test_main_script_class():
    Main = getattr(_lib, MAIN)
    ctx = vc.Ctx(make_store(2))
    main = Main(ctx)
    assert main.next() is None and not ctx.is_initialized
    with pytest.raises(TypeError):
        main.next(1)
    assert main.collect() == {"alerts": [], "locals": {}}
    assert ctx.bar_index == 1
    with internal_fault():
        Main(vc.Ctx()).next()
    assert Main(vc.Ctx()).collect() == {"alerts": [], "locals": {}}
