"""The protocol every class of `_lib` follows: one contract test over the
registration table, then the protocol's rules once each, shown through the
simple average."""
import gc
import math
import subprocess
import sys
import textwrap
import threading

import pytest

import _lib
import vuzad_core as vc
from conftest import internal_fault

# The final registration order of `_lib`; `__all__` holds the classes built so
# far in this order.
LIB_TABLE = [
    "get_core_version",
    "Incr_fn_accdist_00d72e", "Incr_fn_cum_2800fd", "Incr_fn_change_8829cf", "Incr_fn_barssince_738b6b",
    "Incr_fn_roc_35ada7", "Incr_fn_crossover_82ca90", "Incr_fn_crossunder_5c6bf2", "Incr_fn_cross_2e18b2",
    "Incr_fn_highestbars_054f68", "Incr_fn_lowestbars_52a2e9", "Incr_fn_highest_7a8c77", "Incr_fn_lowest_fb69c1",
    "Incr_fn_swma_21760e", "Incr_fn_sma_37499f", "Incr_fn_ema_c28ced", "Incr_fn_rma_453938", "Incr_fn_wma_49031a",
    "Incr_fn_lwma_84b5a6", "Incr_fn_hma_1e7088", "Incr_fn_vwma_5a1292", "Incr_fn_dev_ab5111", "Incr_fn_tr_658b6c",
    "Incr_fn_atr_ffd7a8", "Incr_fn_rsi_d030be", "Incr_fn_cci_9e5fac", "Incr_fn_stdev_f596bf", "Incr_fn_aroon_7db472",
    "Incr_fn_supertrend_d581dc", "Incr_fn_awesome_oscillator_d8677b", "Incr_fn_balance_of_power_937a36",
    "Incr_fn_bollinger_bands_pct_b_6fc98c", "Incr_fn_bollinger_bands_width_8baf21", "Incr_fn_bollinger_bands_32acba",
    "Incr_fn_chaikin_money_flow_a14709", "Incr_fn_chande_kroll_stop_5bcc8e", "Incr_fn_choppiness_index_d4614b",
    "Incr_fn_connors_rsi_91e451", "Incr_fn_coppock_curve_b994ba", "Incr_fn_donchian_channel_9d2e10",
    "Incr_fn_macd_4ec95a", "Incr_fn_price_oscillator_ee457b", "Incr_fn_relative_vigor_index_6c9f08",
    "Incr_fn_relative_volatility_index_b22a18", "Incr_fn_stochastic_rsi_1581f9", "Incr_fn_ultimate_oscillator_78eef6",
    "Incr_fn_volume_oscillator_3a615c", "Incr_fn_vortex_indicator_570eaa", "Incr_fn_williams_pct_r_73e9b8",
    "Incr_fn_advance_decline_ratio_cf64fb", "Incr_fn_detrended_price_oscillator_9df5db",
    "Incr_fn_bull_bear_power_fff87b", "Incr_fn_absolute_price_oscillator_63159c", "Incr_fn_know_sure_thing_a5585c",
    "Incr_fn_momentum_4672da", "Incr_fn_trix_afe93d", "Incr_fn_true_strength_index_ea81e3", "Incr_fn_dema_14e0a8",
    "Incr_fn_fwma_4b0527", "Incr_fn_money_flow_index_b3d0e8", "Incr_fn_ease_of_movement_edefae",
    "Incr_fn_elder_force_index_119abf", "Incr_fn_tema_ffd21b", "Incr_fn_main_975405",
]
MAIN = "Incr_fn_main_975405"
CLASSES = [name for name in _lib.__all__ if name != "get_core_version"]

# Parameters whose kind the signatures do not tell apart from a series input:
# a float given once for all bars.
ONCE_FLOATS = {"_6720_factor": 1.5}

Sma = _lib.Incr_fn_sma_37499f


def make_store(n):
    """n bars with distinct, plausible prices."""
    bars = []
    for i in range(n):
        base = 100.0 + 7.0 * math.sin(i * 0.7) + 0.25 * i
        bars.append(vc.OhlcvBar(open=base, high=base + 2.0 + (i % 3), low=base - 1.5 - (i % 2),
                                close=base + math.cos(i), volume=1000.0 + 37.0 * (i % 5)))
    return vc.Ohlcv.from_bars(bars)


def params_of(text_signature):
    """[(name, shown default)] of a method's text signature, without $self."""
    inner = text_signature[1:-1]
    items = [p.strip() for p in inner.split(",")][1:]
    return [tuple(p.split("=")) for p in items]


def same(a, b):
    """Equality where NaN equals NaN, element by element through tuples and lists."""
    if isinstance(a, (tuple, list)):
        return type(a) is type(b) and len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    if isinstance(a, float) and isinstance(b, float) and math.isnan(a) and math.isnan(b):
        return True
    return type(a) is type(b) and a == b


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


def test_lib_all_follows_the_registration_table():
    names = _lib.__all__
    assert names == [n for n in LIB_TABLE if n in names]
    assert names[0] == "get_core_version"
    assert {"Incr_fn_sma_37499f", "Incr_fn_ema_c28ced", "Incr_fn_rma_453938", "Incr_fn_dema_14e0a8",
            "Incr_fn_tema_ffd21b", MAIN} <= set(names)
    assert _lib.get_core_version() == "0.2.0" == vc._get_core_version()
    assert _lib.get_core_version.__text_signature__ == "()"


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


@pytest.mark.parametrize("name", CLASSES)
def test_collect_equals_a_next_loop(name):
    cls = getattr(_lib, name)
    n = 40
    store = make_store(n)
    nexts, collect_kwargs = inputs_for(cls, n)

    stepped_ctx = vc.Ctx(store)
    stepped = cls(stepped_ctx)
    by_next = []
    for kwargs in nexts:
        stepped_ctx.next()
        by_next.append(stepped.next(**kwargs))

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
        (lambda: ind.next(1.0, 2, 3), "Incr_fn_sma_37499f.next() takes from 0 to 2 positional arguments but 3 were given"),
        (lambda: ind.next(1.0, _6679_src=2.0), "Incr_fn_sma_37499f.next() got multiple values for argument '_6679_src'"),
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


def test_a_missing_bar_fails_and_leaves_no_trace():
    store = vc.Ohlcv()
    ctx = vc.Ctx(store)
    ind = Sma(ctx)
    assert ind.collect([1.0]) == []
    with internal_fault() as info:
        ind.next(5.0, 2)
    assert "no bar at the cursor's index 0" in str(info.value)
    store.push(vc.OhlcvBar(close=1.0))
    assert math.isnan(ind.next(7.0, 2))  # 5.0 was never pushed
    assert ind.next(9.0, 2) == 8.0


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


def run_in_thread(fn):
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
    return caught


def test_use_from_another_thread_is_a_fault():
    ctx = vc.Ctx(make_store(3))
    ind = Sma(ctx)
    for fn, path in [
        (lambda: ind.next(1.0), "roze_builder_workspace::Incr_fn_sma_37499f"),
        (lambda: ind.collect([1.0]), "roze_builder_workspace::Incr_fn_sma_37499f"),
        (lambda: Sma(ctx), "vuzad_core::ctx_py::PyCtx"),
    ]:
        (fault,) = run_in_thread(fn)
        assert type(fault).__name__ == "InternalFault" and not isinstance(fault, Exception)
        assert str(fault) == f"{path} is unsendable, but sent to another thread"
    assert not ctx.is_initialized
    assert ind.next(4.0, 1) == 4.0


def test_drop_on_another_thread_is_reported(monkeypatch):
    reported = []
    monkeypatch.setattr(sys, "unraisablehook", lambda u: reported.append(u.exc_value))
    holder = [Sma(vc.Ctx(make_store(1)))]
    run_in_thread(holder.clear)
    assert [(type(e), str(e)) for e in reported] == [
        (RuntimeError, "roze_builder_workspace::Incr_fn_sma_37499f is unsendable, but is being dropped on another thread")]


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
    assert Main.next.__text_signature__ == "($self)" and Main.collect.__text_signature__ == "($self)"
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
