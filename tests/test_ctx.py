import datetime as dt
import threading
import time

import pytest

from vuzad_core import Ctx, CtxSkip, Ohlcv, OhlcvBar, Sym, SymKind
from conftest import HOUR, HOURLY_T0 as T0, catch_unraisable, hourly_bar, hourly_store, internal_fault, run_in_thread

UNSENDABLE = "vuzad_core::ctx_py::PyCtx is unsendable, but sent to another thread"


def at(n, steps=0):
    """A cursor on `n` bars after `steps` steps."""
    ctx = Ctx(hourly_store(n))
    for _ in range(steps):
        ctx.next()
    return ctx


def state(ctx):
    return ctx.bar_index, ctx.is_initialized


# ---- stepping ----


def test_steps_to_the_end_and_stays():
    ctx = at(3)
    assert [ctx.next() for _ in range(5)] == [0, 1, 2, None, None]
    assert state(ctx) == (2, True)
    assert ctx.bar.open == 2.0


def test_iteration_steps_the_same_cursor():
    ctx = at(3)
    assert iter(ctx) is ctx
    assert list(ctx) == [0, 1, 2]
    with pytest.raises(StopIteration, match="^No more items$"):
        next(ctx)
    assert state(ctx) == (2, True)
    ctx2 = at(4, steps=2)
    assert [i for i in ctx2] == [2, 3]


def test_fresh_cursor_reads_bar_zero_and_reset_starts_over():
    ctx = at(3)
    assert state(ctx) == (0, False)
    assert ctx.bar.open == 0.0
    list(ctx)
    assert ctx.reset() is None
    assert state(ctx) == (0, False)
    assert ctx.bar.open == 0.0
    assert ctx.next() == 0


def test_bar_is_a_copy():
    ctx = at(2)
    b = ctx.bar
    b.open = 99.0
    assert ctx.bar.open == 0.0
    assert ctx.bar.to_dict() == hourly_bar(0).to_dict()


# ---- jumps ----


@pytest.mark.parametrize(
    "n, steps, skip, index, following",
    [
        (3, 1, CtxSkip.bars(10), 2, None),
        (3, 2, CtxSkip.bars(2**64 - 1), 2, None),
        (4, 2, CtxSkip.bars(1), 2, 3),  # steps leave the cursor at 1
        (4, 2, CtxSkip.bars(0), 1, 2),
        (5, 0, CtxSkip.bar_index(3), 3, 0),  # a jump is not a step
        (5, 1, CtxSkip.bar_index(3), 3, 4),
        (5, 4, CtxSkip.bar_index(1), 1, 2),  # backwards
        (5, 1, CtxSkip.bar_index(2**64 - 1), 4, None),
        (5, 0, CtxSkip.end(), 4, 0),
        (5, 1, CtxSkip.end(), 4, None),
        (5, 1, CtxSkip.open_time_eq(T0 + 2 * HOUR), 2, 3),
        (5, 4, CtxSkip.open_time_eq(T0), 0, 1),
        (5, 1, CtxSkip.open_time_eq(T0 + 2.5 * HOUR), 4, None),  # no bar at t: the last bar
        (5, 1, CtxSkip.open_time_geq(T0 + 2.5 * HOUR), 3, 4),
        (5, 1, CtxSkip.open_time_geq(T0 - HOUR), 0, 1),
        (5, 1, CtxSkip.open_time_geq(T0 + 10 * HOUR), 4, None),
    ],
)
def test_skip(n, steps, skip, index, following):
    ctx = at(n, steps)
    initialized = ctx.is_initialized
    assert ctx.skip(skip) is None
    assert state(ctx) == (index, initialized)
    assert ctx.bar.open == float(index)
    assert ctx.next() == following


def test_saturating_jump_from_the_far_end():
    ctx = at(3, 1)
    ctx.skip(CtxSkip.bars(2**64 - 1))
    ctx.skip(CtxSkip.bars(2**64 - 1))
    assert state(ctx) == (2, True)


def test_open_time_jump_takes_the_first_match_in_stored_order():
    bars = [hourly_bar(3), hourly_bar(1), hourly_bar(3), hourly_bar(2)]
    ctx = Ctx(Ohlcv.from_bars(bars))
    ctx.skip(CtxSkip.open_time_eq(T0 + 3 * HOUR))
    assert ctx.bar_index == 0
    ctx.skip(CtxSkip.open_time_geq(T0 + 2 * HOUR))
    assert ctx.bar_index == 0
    ctx.skip(CtxSkip.open_time_eq(T0 + 2 * HOUR))
    assert ctx.bar_index == 3


def test_open_time_jump_skips_bars_without_open_time():
    ctx = Ctx(Ohlcv.from_bars([OhlcvBar(open=0.0), hourly_bar(1)]))
    ctx.skip(CtxSkip.open_time_geq(T0))
    assert ctx.bar_index == 1


@pytest.mark.parametrize(
    "skip",
    [CtxSkip.end(), CtxSkip.bars(5), CtxSkip.bar_index(3), CtxSkip.open_time_eq(T0), CtxSkip.open_time_geq(T0)],
)
def test_skip_on_empty_store(skip):
    ctx = Ctx()
    ctx.skip(skip)
    assert state(ctx) == (0, False)
    with internal_fault():
        ctx.bar
    assert ctx.next() is None
    ctx.ohlcv.push(hourly_bar(0))
    assert ctx.next() == 0


def test_skip_after_the_store_emptied():
    o = hourly_store(4)
    ctx = Ctx(o)
    ctx.next()
    ctx.skip(CtxSkip.end())
    o.clear()
    assert state(ctx) == (3, True)
    ctx.skip(CtxSkip.bars(1))
    assert state(ctx) == (0, True)


# ---- sharing ----


def test_ref_moves_the_same_cursor():
    ctx = at(4)
    r = ctx.ref()
    assert r is not ctx
    assert r.next() == 0
    assert state(ctx) == (0, True)
    ctx.skip(CtxSkip.bar_index(2))
    assert r.bar_index == 2
    assert list(r) == [3]
    ctx.reset()
    assert state(r) == (0, False)


def test_copy_is_an_independent_cursor_on_the_same_store():
    o = hourly_store(3)
    ctx = Ctx(o, Sym.BTC_USD())
    ctx.next()
    c = ctx.copy()
    assert state(c) == (0, True)
    assert c.next() == 1 and c.next() == 2
    assert state(ctx) == (0, True)
    assert ctx.next() == 1
    o.push(hourly_bar(3))
    assert c.next() == 3 and ctx.next() == 2
    assert repr(c.sym) == repr(ctx.sym)


def test_copy_keeps_a_jumped_fresh_state():
    ctx = at(5)
    ctx.skip(CtxSkip.bar_index(3))
    c = ctx.copy()
    assert state(c) == (3, False)
    assert c.next() == 0


def test_copy_taken_before_iteration_stays_behind():
    ctx = at(5, 1)
    c = ctx.copy()
    assert list(ctx) == [1, 2, 3, 4]
    assert state(c) == (0, True)


def test_push_through_any_handle_is_reached():
    o = hourly_store(2)
    ctx = Ctx(o)
    assert list(ctx) == [0, 1]
    o.push(hourly_bar(2))
    assert len(ctx) == 3
    assert ctx.next() == 2
    ctx.ohlcv.push(hourly_bar(3))
    assert len(o) == 4
    assert ctx.next() == 3
    assert ctx.bar.open == 3.0


def test_default_ctx_owns_a_fresh_empty_store():
    ctx = Ctx()
    assert len(ctx) == 0 and ctx.next() is None
    assert state(ctx) == (0, False)
    o = ctx.ohlcv
    assert isinstance(o, Ohlcv) and len(o) == 0
    o.push(hourly_bar(0))
    assert len(ctx) == 1 and len(ctx.ohlcv) == 1
    assert ctx.next() == 0
    assert len(Ctx()) == 0  # every cursor gets a store of its own


def test_shrinking_store_under_a_positioned_cursor():
    o = hourly_store(3)
    ctx = Ctx(o)
    list(ctx)
    o.clear()
    assert state(ctx) == (2, True)
    with internal_fault():
        ctx.bar
    assert ctx.next() is None
    assert state(ctx) == (2, True)


def test_bar_fault_message_names_the_operation():
    with internal_fault() as info:
        Ctx().bar
    assert str(info.value).startswith("Ctx.bar")


def test_sym_is_a_copy():
    s = Sym.ETH_USD()
    ctx = Ctx(sym=s)
    s.ticker = "CHANGED"
    assert ctx.sym.ticker == "ETHUSD"
    got = ctx.sym
    got.min_tick = 5.0
    got.kind = SymKind.Stock()
    assert ctx.sym.min_tick == 0.1 and str(ctx.sym.kind) == "crypto"
    assert ctx.sym is not ctx.sym
    assert repr(Ctx().sym) == "Sym(ticker_id=None, id=None, kind=Unknown)"
    assert repr(ctx.ref().sym) == repr(ctx.copy().sym) == repr(Sym.ETH_USD())


# ---- arguments ----


@pytest.mark.parametrize(
    "args, kwargs, message",
    [
        ((5,), {}, "argument 'ohlcv': 'int' object cannot be converted to 'Ohlcv'"),
        ((5, 5), {}, "argument 'ohlcv': 'int' object cannot be converted to 'Ohlcv'"),
        ((None, 5), {}, "argument 'sym': 'int' object cannot be converted to 'Sym'"),
        ((), {"sym": Ohlcv()}, "argument 'sym': 'Ohlcv' object cannot be converted to 'Sym'"),
        ((Sym(),), {}, "argument 'ohlcv': 'Sym' object cannot be converted to 'Ohlcv'"),
    ],
)
def test_constructor_refuses_wrong_types(args, kwargs, message):
    with pytest.raises(TypeError) as info:
        Ctx(*args, **kwargs)
    assert str(info.value) == message


def test_constructor_keywords():
    ctx = Ctx(sym=Sym.DOGE_USD(), ohlcv=hourly_store(2))
    assert len(ctx) == 2 and ctx.sym.ticker == "DOGEUSD"


@pytest.mark.parametrize("value, name", [(3, "int"), (CtxSkip, "type"), (None, "NoneType")])
def test_skip_refuses_wrong_types(value, name):
    ctx = at(3, 1)
    with pytest.raises(TypeError, match=f"^argument 'skip': '{name}' object cannot be converted to 'CtxSkip'$"):
        ctx.skip(value)
    assert state(ctx) == (0, True)


@pytest.mark.parametrize("make, name", [(CtxSkip.bars, "bars"), (CtxSkip.bar_index, "bar_index")])
def test_skip_count_arguments(make, name):
    for value in (-1, 2**64):
        with pytest.raises(OverflowError):
            make(value)
    for value in (1.5, "1", None):
        with pytest.raises(TypeError) as info:
            make(value)
        assert str(info.value).startswith(f"argument '{name}': ")
    make(2**64 - 1)
    make(True)  # an int subclass


@pytest.mark.parametrize("make", [CtxSkip.open_time_eq, CtxSkip.open_time_geq])
def test_skip_time_arguments(make):
    with pytest.raises(TypeError, match="^argument 'open_time': expected a datetime with non-None tzinfo$"):
        make(dt.datetime(2024, 1, 1))
    with pytest.raises(ValueError, match="^expected datetime.timezone.utc$"):
        make(dt.datetime(2024, 1, 1, tzinfo=dt.timezone(dt.timedelta(hours=1))))
    with pytest.raises(TypeError) as info:
        make(0)
    assert str(info.value).startswith("argument 'open_time': ")


def test_class_shapes():
    assert Ctx.__text_signature__ == "(ohlcv=None, sym=None)"
    for name, sig in [
        ("copy", "($self)"),
        ("reset", "($self)"),
        ("next", "($self)"),
        ("skip", "($self, skip)"),
        ("ref", "($self)"),
    ]:
        assert getattr(Ctx, name).__text_signature__ == sig
    with pytest.raises(TypeError, match="^No constructor defined for CtxSkip$"):
        CtxSkip()
    assert CtxSkip.__doc__ is None
    for name, sig in [
        ("end", "()"),
        ("bars", "(bars)"),
        ("bar_index", "(bar_index)"),
        ("open_time_eq", "(open_time)"),
        ("open_time_geq", "(open_time)"),
    ]:
        assert getattr(CtxSkip, name).__text_signature__ == sig
    with pytest.raises(AttributeError):
        at(1).bar_index = 3


# ---- threads ----


@pytest.mark.parametrize(
    "use",
    [
        lambda c: c.next(),
        lambda c: next(c),
        lambda c: iter(c),
        lambda c: len(c),
        lambda c: c.bar_index,
        lambda c: c.bar,
        lambda c: c.sym,
        lambda c: c.ohlcv,
        lambda c: c.reset(),
        lambda c: c.copy(),
        lambda c: c.ref(),
        lambda c: c.skip(CtxSkip.end()),
    ],
)
def test_use_from_another_thread_is_a_fault(use):
    ctx = at(3)
    error = run_in_thread(lambda: use(ctx))
    assert type(error).__name__ == "InternalFault" and not isinstance(error, Exception)
    assert str(error) == UNSENDABLE
    assert state(ctx) == (0, False)
    assert ctx.next() == 0  # still whole on its own thread


DROPPED = [(RuntimeError, "vuzad_core::ctx_py::PyCtx is unsendable, but is being dropped on another thread")]


def test_drop_on_another_thread_is_reported_without_crashing():
    holder = [Ctx(hourly_store(3))]
    ctx = holder[0].ref()
    # the thread drops the last reference to the object
    assert catch_unraisable(lambda: run_in_thread(holder.pop)) == DROPPED
    # the cursor the dropped object shared is left alive and still works here
    assert ctx.next() == 0 and len(ctx) == 3


def test_ctx_made_on_another_thread_belongs_to_it():
    made = []
    assert run_in_thread(lambda: made.append(Ctx(hourly_store(2)))) is None
    with internal_fault(UNSENDABLE):
        made[0].next()
    assert catch_unraisable(made.clear) == DROPPED


def test_steps_see_edits_made_on_another_thread():
    # The store is shared across threads; a cursor's step reads the bar count
    # that the last edit published, whichever thread made it.
    o = hourly_store(2)
    ctx = Ctx(o)
    assert list(ctx) == [0, 1]
    assert run_in_thread(lambda: o.push_many([hourly_bar(2), hourly_bar(3)])) is None
    assert ctx.next() == 2 and ctx.bar.open == 2.0 and len(ctx) == 4
    assert run_in_thread(lambda: (o.pop(), o.pop())) is None
    assert ctx.next() is None and len(ctx) == 2
    assert run_in_thread(o.clear) is None
    assert ctx.next() is None and len(ctx) == 0


def test_walk_while_another_thread_appends():
    o = hourly_store(1)
    ctx = Ctx(o)
    total = 3000

    def append():
        for i in range(1, total):
            o.push(hourly_bar(i))

    t = threading.Thread(target=append)
    t.start()
    seen = []
    deadline = time.monotonic() + 60
    while len(seen) < total:
        assert time.monotonic() < deadline, f"stuck after {len(seen)} steps"
        for i in ctx:
            # Every step lands on a bar the store holds, in order.
            assert i == len(seen) and ctx.bar.open == float(i)
            seen.append(i)
    t.join()
    assert seen == list(range(total)) and ctx.next() is None
