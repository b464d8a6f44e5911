"""Rules of the binding layer and the two modules, each checked once through
whichever class shows it best."""

import importlib
import subprocess
import sys
import textwrap
import threading

import pytest

import vuzad_core
import _lib
from vuzad_core import Ohlcv, OhlcvBar, Timeframe
from conftest import internal_fault

CORE_TABLE = [
    "Timeframe",
    "Sym",
    "SymKind",
    "Ohlcv",
    "Ctx",
    "Trade",
    "TradeEvent",
    "TradeDirection",
    "Backtest",
    "Signal",
    "OhlcvBar",
    "CtxSkip",
    "_get_core_version",
    "expectancy",
    "expectancy_score",
    "pnl",
    "profit_factor",
    "long_net_profit_ratio",
    "win_rate",
    "avg_trade",
    "avg_winning_trade",
    "avg_losing_trade",
    "avg_win_loss_ratio",
    "sharpe_ratio",
    "sortino_ratio",
    "omega_ratio",
    "net_profit_pct",
    "gross_profit_pct",
    "gross_loss_pct",
    "long_net_profit_pct",
    "short_net_profit_pct",
    "accuracy",
    "precision",
    "recall",
    "f1",
]


def test_core_all_is_exactly_the_registration_table():
    assert vuzad_core.__all__ == CORE_TABLE
    # The module binds every name of the table and no other public one: the
    # classes as types, the functions as functions of the module.
    assert sorted(n for n in dir(vuzad_core) if not n.startswith("__")) == sorted(CORE_TABLE)
    for n in CORE_TABLE:
        obj = getattr(vuzad_core, n)
        if n[0].isupper():
            assert isinstance(obj, type) and obj.__name__ == n, n
        else:
            assert type(obj).__name__ == "builtin_function_or_method" and obj.__name__ == n, n
            assert obj.__module__ == "vuzad_core", n


def test_module_objects():
    assert vuzad_core.__doc__ == "" and _lib.__doc__ == ""
    assert vuzad_core._get_core_version() == "0.2.0" == _lib.get_core_version()
    assert vuzad_core._get_core_version.__module__ == "vuzad_core"
    assert _lib.get_core_version.__module__ == "_lib"
    assert vuzad_core._get_core_version.__text_signature__ == "()"
    with pytest.raises(TypeError):
        vuzad_core._get_core_version(1)
    assert _lib.__all__[0] == "get_core_version"


def test_one_library_file_serves_both_modules():
    assert vuzad_core.__spec__.origin == _lib.__spec__.origin
    assert vuzad_core.__file__.endswith(".abi3.so")


def test_modules_are_created_once():
    assert importlib.import_module("vuzad_core") is vuzad_core
    saved = sys.modules.pop("vuzad_core")
    try:
        again = importlib.import_module("vuzad_core")
        assert again is saved
        assert again.Timeframe is saved.Timeframe
    finally:
        sys.modules["vuzad_core"] = saved


def test_subinterpreter_import_is_refused():
    code = textwrap.dedent(
        """
        import vuzad_core, _testcapi
        r = _testcapi.run_in_subinterp("import vuzad_core")
        print("result", r)
        """
    )
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=60)
    assert "result -1" in out.stdout
    assert "ImportError" in out.stderr and "subinterpreters" in out.stderr


def test_class_objects():
    for cls in (Timeframe, OhlcvBar):
        assert cls.__module__ == "builtins"
        assert cls.__qualname__ == cls.__name__
        with pytest.raises(TypeError):
            type("Sub", (cls,), {})
    assert Timeframe.__doc__ is None
    assert OhlcvBar.__doc__ == ""
    assert OhlcvBar.__text_signature__ == (
        "(open_time=None, close_time=None, open=None, high=None, low=None, close=None, volume=None)"
    )
    bar = OhlcvBar()
    assert not hasattr(bar, "__dict__")
    with pytest.raises(AttributeError):
        bar.extra = 1
    with pytest.raises(TypeError):
        Timeframe.extra = 1
    with pytest.raises(TypeError, match="^No constructor defined for Timeframe$"):
        Timeframe()


def test_method_docs_are_text_signatures_only():
    assert OhlcvBar.merge.__text_signature__ == "($self, other)"
    assert OhlcvBar.to_dict.__text_signature__ == "($self)"
    assert OhlcvBar.from_dict.__text_signature__ == "(obj)"
    assert Timeframe.from_str.__text_signature__ == "(timeframe)"
    assert Timeframe.Unknown.__text_signature__ == "()"
    assert OhlcvBar.merge.__doc__ is None  # nothing after the signature


@pytest.mark.parametrize(
    "call, message",
    [
        (
            lambda: OhlcvBar(1, 2, 3, 4, 5, 6, 7, 8),
            "OhlcvBar.__new__() takes from 0 to 7 positional arguments but 8 were given",
        ),
        (lambda: Timeframe.Days(1, 2), "Timeframe.Days() takes 1 positional arguments but 2 were given"),
        (lambda: OhlcvBar(None, open_time=None), "OhlcvBar.__new__() got multiple values for argument 'open_time'"),
        (lambda: OhlcvBar(opn=1), "OhlcvBar.__new__() got an unexpected keyword argument 'opn'"),
        (lambda: OhlcvBar().merge(other=OhlcvBar(), x=1), "OhlcvBar.merge() got an unexpected keyword argument 'x'"),
    ],
)
def test_argument_binding_texts(call, message):
    with pytest.raises(TypeError) as info:
        call()
    assert str(info.value) == message


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: Timeframe.Days(), "Timeframe.Days() missing 1 required positional argument: 'value'"),
        (lambda: OhlcvBar().merge(), "OhlcvBar.merge() missing 1 required positional argument: 'other'"),
        (
            lambda: Ohlcv().resample(),
            "Ohlcv.resample() missing 2 required positional arguments: 'timeframe' and 'align_utc'",
        ),
        (
            lambda: vuzad_core.pnl(1.0),
            "pnl() missing 2 required positional arguments: 'entry_price' and 'current_price'",
        ),
        (
            lambda: vuzad_core.pnl(entry_price=1.0),
            "pnl() missing 2 required positional arguments: 'qty' and 'current_price'",
        ),
        (
            lambda: vuzad_core.pnl(),
            "pnl() missing 3 required positional arguments: 'qty', 'entry_price', and 'current_price'",
        ),
        (
            lambda: vuzad_core.accuracy(),
            "accuracy() missing 4 required positional arguments: 'tp_count', 'fp_count', 'fn_count', and 'tn_count'",
        ),
    ],
)
def test_missing_arguments_are_named_in_order_with_a_serial_comma(call, message):
    # One name alone, two joined by " and ", three or more separated by ", "
    # with ", and " before the last; only the parameters not given, in their
    # order in the signature.
    with pytest.raises(TypeError) as info:
        call()
    assert str(info.value) == message


def test_keywords_match_by_value_too():
    name = "".join(["val", "ue"])  # not the interned object
    assert Timeframe.Days(**{name: 3}).days == 3


def test_a_call_site_binds_its_keywords_alike_on_every_call():
    # Calls in one function share one tuple of keyword names per spelling, and
    # the binder remembers how the last tuple's names matched: each call must
    # still be bound, and checked, on its own arguments.
    pnl = vuzad_core.pnl
    for _ in range(3):
        assert pnl(1.0, entry_price=2.0, current_price=3.0) == pnl(1.0, 2.0, 3.0)
        assert pnl(current_price=3.0, qty=1.0, entry_price=2.0) == pnl(1.0, 2.0, 3.0)
        assert pnl(4.0, entry_price=2.0, current_price=3.0) == pnl(4.0, 2.0, 3.0)
        with pytest.raises(TypeError) as info:
            pnl(1.0, 5.0, entry_price=2.0, current_price=3.0)
        assert str(info.value) == "pnl() got multiple values for argument 'entry_price'"
        with pytest.raises(TypeError) as info:
            pnl(entry_price=2.0, current_price=3.0)
        assert str(info.value) == "pnl() missing 1 required positional argument: 'qty'"
        with pytest.raises(TypeError) as info:
            pnl(1.0, entry_price=2.0, current_prize=3.0)
        assert str(info.value) == "pnl() got an unexpected keyword argument 'current_prize'"


def test_conversion_errors_name_the_argument():
    with pytest.raises(TypeError) as info:
        OhlcvBar(high="x")
    assert str(info.value).startswith("argument 'high': ")
    assert isinstance(info.value.__cause__, TypeError)
    assert str(info.value) == "argument 'high': " + str(info.value.__cause__)
    with pytest.raises(TypeError, match=r"^argument 'timeframe': 'bytes' object cannot be converted to 'str'$"):
        Timeframe.from_str(b"1h")


def test_float_and_integer_conversions():
    class Floaty:
        def __float__(self):
            return 2.5

    class Indexy:
        def __index__(self):
            return 4

    assert OhlcvBar(open=Floaty()).open == 2.5
    assert OhlcvBar(open=Indexy()).open == 4.0
    assert Timeframe.Days(Indexy()).days == 4
    with pytest.raises(OverflowError):
        Timeframe.Days(-5)


def test_internal_fault_is_reported(capfd):
    with internal_fault() as info:
        Timeframe.Seconds(10**16).duration
    err = capfd.readouterr().err
    assert "'MainThread'" in err and "timeframe.cpp" in err and str(info.value) in err
    # The interpreter and every object stay usable.
    assert Timeframe.Seconds(10).duration.total_seconds() == 10


def test_a_long_fault_report_is_written_whole(capfd):
    # The report names the thread: with a long name it passes 1,000 bytes,
    # and its message comes last.
    thread = threading.current_thread()
    name, thread.name = thread.name, "t" * 1_200
    try:
        with internal_fault("Negative step is not supported"):
            Ohlcv().slice(slice(None, None, -1))
    finally:
        thread.name = name
    err = capfd.readouterr().err
    assert f"thread '{'t' * 1_200}' stopped on an internal fault at " in err
    assert err.endswith(":\nNegative step is not supported\n")


def test_types_are_immutable_class_attributes_included():
    from vuzad_core import TradeDirection

    with pytest.raises(TypeError):
        TradeDirection.Long = TradeDirection.Short
    assert repr(TradeDirection.Long) == "TradeDirection.Long"


def test_a_default_applies_only_when_omitted():
    from vuzad_core import Backtest, Ctx

    with pytest.raises(TypeError, match=r"^argument 'initial_capital': "):
        Backtest(Ctx(), None)
    with pytest.raises(TypeError, match=r"^argument 'process_orders_on_close': "):
        Backtest(Ctx(), 10.0, None)
    assert Backtest(Ctx(), debug=False).initial_capital == 1000.0
