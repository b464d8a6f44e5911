import math

import pytest

from vuzad_core import Sym, SymKind
from conftest import committed_table, run_in_thread, same

KEYS = [
    "id",
    "ticker_id",
    "kind",
    "min_tick",
    "min_qty",
    "prefix",
    "currency",
    "base_currency",
    "ticker",
    "country",
    "price_scale",
    "point_value",
    "metadata",
]
TEXT_FIELDS = ["id", "ticker_id", "prefix", "currency", "base_currency", "ticker", "country", "metadata"]
NUMBER_FIELDS = ["min_tick", "min_qty", "price_scale", "point_value"]


def kind_debug(kind):
    """The debug form of a kind, as a Sym's debug text shows it."""
    s = Sym()
    s.kind = kind
    return repr(s).split(", kind=", 1)[1][:-1]


def builtin(prefix, base, min_tick, min_qty, price_scale):
    ticker_id = f"{prefix}:{base}USD"
    return {
        "id": "VUZAD__" + ticker_id,
        "ticker_id": ticker_id,
        "kind": "crypto",
        "min_tick": min_tick,
        "min_qty": min_qty,
        "prefix": prefix,
        "currency": "USD",
        "base_currency": base,
        "ticker": base + "USD",
        "country": None,
        "price_scale": price_scale,
        "point_value": 1.0,
        "metadata": None,
    }


BUILTINS = {
    "BTC_USD": builtin("BITSTAMP", "BTC", 1.0, 0.000001, 1.0),
    "ETH_USD": builtin("BITSTAMP", "ETH", 0.1, 0.0001, 10.0),
    "SOL_USD": builtin("BINANCE", "SOL", 0.01, 0.001, 100.0),
    "DOGE_USD": builtin("BINANCE", "DOGE", 0.0001, 0.001, 10000.0),
}


# ---- debug texts ----


def test_default_sym():
    s = Sym()
    assert repr(s) == str(s) == "Sym(ticker_id=None, id=None, kind=Unknown)"
    d = s.to_dict()
    assert list(d) == KEYS
    assert d["kind"] == "unknown"
    assert all(d[k] is None for k in TEXT_FIELDS)
    assert all(type(d[k]) is float and math.isnan(d[k]) for k in NUMBER_FIELDS)


def test_builtin_debug_text():
    text = 'Sym(ticker_id=Some("BITSTAMP:BTCUSD"), id=Some("VUZAD__BITSTAMP:BTCUSD"), kind=Crypto)'
    assert repr(Sym.BTC_USD()) == str(Sym.BTC_USD()) == text


@pytest.mark.parametrize(
    "text, shown",
    [
        ("plain text", "plain text"),
        ('say "hi"', 'say \\"hi\\"'),
        ("back\\slash", "back\\\\slash"),
        ("\n\r\t\0", "\\n\\r\\t\\0"),
        ("it's", "it's"),
        ("\x07\x1b\x7f", "\\u{7}\\u{1b}\\u{7f}"),
        ("no\u00a0break", "no\\u{a0}break"),  # a separator other than the plain space
        ("line\u2028para\u2029", "line\\u{2028}para\\u{2029}"),
        ("soft\u00adhyphen", "soft\\u{ad}hyphen"),  # format character
        ("\ue000", "\\u{e000}"),  # private use
        ("\u0378", "\\u{378}"),  # unassigned
        ("e\u0301", "e\\u{301}"),  # combining mark (Mn)
        ("\u0301", "\\u{301}"),
        ("1\u20dd", "1\\u{20dd}"),  # enclosing mark (Me)
        ("\u0995\u09be", "\u0995\\u{9be}"),  # spacing vowel sign that extends a cluster
        ("\u0e01\u0e31", "\u0e01\\u{e31}"),
        ("\u2764\ufe0f", "\u2764\\u{fe0f}"),  # variation selector
        ("\U0001f469\u200d\U0001f4bb", "\U0001f469\\u{200d}\U0001f4bb"),  # joiner: a format character
        ("\U0001f44d\U0001f3fd", "\U0001f44d\U0001f3fd"),  # emoji modifiers are printable symbols
        ("caf\u00e9 \u4e2d\u6587 \U0001f600", "caf\u00e9 \u4e2d\u6587 \U0001f600"),
        ("\U000e0041", "\\u{e0041}"),  # tag character
        ("", ""),
    ],
)
def test_text_escapes(text, shown):
    assert kind_debug(SymKind.Other(text)) == f'Other("{shown}")'
    s = Sym()
    s.ticker_id = text
    s.id = text
    assert repr(s) == f'Sym(ticker_id=Some("{shown}"), id=Some("{shown}"), kind=Unknown)'


def test_escape_table_agrees_with_the_committed_table_everywhere():
    # Every code point but the surrogates (a str cannot carry them into UTF-8):
    # the native lookup must agree with the committed table, whichever Unicode
    # version the running interpreter has, which catches faults at range
    # boundaries anywhere in the table.
    _, tables = committed_table("src/market/text_escape_table.inc")
    escaped = bytearray(0x110000)
    for lo, hi in tables["escaped_ranges"]:
        escaped[lo : hi + 1] = b"\1" * (hi - lo + 1)
    points = [cp for cp in range(0x110000) if not 0xD800 <= cp <= 0xDFFF]
    special = {'"': '\\"', "\\": "\\\\", "\n": "\\n", "\r": "\\r", "\t": "\\t", "\0": "\\0"}

    def expected(cp):
        ch = chr(cp)
        if ch in special:
            return special[ch]
        return f"\\u{{{cp:x}}}" if escaped[cp] else ch

    text = "".join(map(chr, points))
    shown = kind_debug(SymKind.Other(text))
    assert shown == 'Other("' + "".join(map(expected, points)) + '")'


# ---- kinds ----

VARIANTS = [
    ("Stock", "stock"),
    ("Future", "future"),
    ("Option", "option"),
    ("Forex", "forex"),
    ("Crypto", "crypto"),
    ("Unknown", "unknown"),
]


@pytest.mark.parametrize("name, text", VARIANTS)
def test_kind_variants(name, text):
    k = getattr(SymKind, name)()
    assert str(k) == repr(k) == text
    assert kind_debug(k) == name
    assert kind_debug(SymKind.from_str(text)) == name


@pytest.mark.parametrize("text", ["Crypto", "", " stock", "stock ", "etf", "stock", "unknown"])
def test_kind_other_keeps_text(text):
    k = SymKind.Other(text)
    assert str(k) == repr(k) == text
    assert kind_debug(k) == f'Other("{text}")'


@pytest.mark.parametrize("text", ["Crypto", "", " stock", "STOCK", "etf"])
def test_kind_from_str_other(text):
    assert kind_debug(SymKind.from_str(text)) == f'Other("{text}")'


@pytest.mark.parametrize("call", [SymKind.from_str, SymKind.Other])
@pytest.mark.parametrize("value", [1, None, b"stock"])
def test_kind_text_argument_refused(call, value):
    with pytest.raises(TypeError) as info:
        call(value)
    assert str(info.value).startswith("argument 'kind': ")
    assert isinstance(info.value.__cause__, TypeError)


def test_kind_class():
    with pytest.raises(TypeError, match="^No constructor defined for SymKind$"):
        SymKind()
    assert SymKind.__doc__ is None
    assert SymKind.from_str.__text_signature__ == "(kind)"
    assert SymKind.Other.__text_signature__ == "(kind)"
    assert SymKind.Stock.__text_signature__ == "()"
    assert SymKind.Crypto() is not SymKind.Crypto()
    assert SymKind.Crypto() != SymKind.Crypto()  # identity, no comparison of its own


# ---- properties ----


@pytest.mark.parametrize("name", TEXT_FIELDS)
def test_text_property(name):
    s = Sym()
    setattr(s, name, "x\u00e9")
    assert getattr(s, name) == "x\u00e9"
    with pytest.raises(TypeError, match=f"^argument '{name}': 'int' object cannot be converted to 'str'$"):
        setattr(s, name, 5)
    assert getattr(s, name) == "x\u00e9"
    with pytest.raises(AttributeError, match="^can't delete attribute$"):
        delattr(s, name)
    setattr(s, name, None)
    assert getattr(s, name) is None


@pytest.mark.parametrize("name", NUMBER_FIELDS)
def test_number_property(name):
    s = Sym()
    setattr(s, name, 1)
    assert getattr(s, name) == 1.0 and type(getattr(s, name)) is float
    for value in (-2.5, 0.0, float("inf"), float("-inf")):
        setattr(s, name, value)
        assert getattr(s, name) == value
    for bad in (None, "1.5"):
        with pytest.raises(TypeError) as info:
            setattr(s, name, bad)
        assert str(info.value).startswith(f"argument '{name}': ")
    assert getattr(s, name) == float("-inf")
    with pytest.raises(AttributeError, match="^can't delete attribute$"):
        delattr(s, name)


def test_kind_property():
    s = Sym()
    with pytest.raises(TypeError, match="^argument 'kind': 'str' object cannot be converted to 'SymKind'$"):
        s.kind = "crypto"
    assert kind_debug(s.kind) == "Unknown"
    s.kind = SymKind.Crypto()
    assert str(s.kind) == "crypto"
    assert s.kind is not s.kind  # a new object on every read
    with pytest.raises(AttributeError, match="^can't delete attribute$"):
        del s.kind


def test_sym_class():
    assert Sym.__text_signature__ == "()"
    assert Sym.to_dict.__text_signature__ == "($self)"
    assert Sym.from_dict.__text_signature__ == "(dict)"
    assert Sym.BTC_USD.__text_signature__ == "()"
    with pytest.raises(TypeError, match=r"^Sym.__new__\(\) takes 0 positional arguments but 1 was given$"):
        Sym(1)
    with pytest.raises(TypeError, match=r"^Sym.__new__\(\) got an unexpected keyword argument 'id'$"):
        Sym(id="x")
    a, b = Sym(), Sym()
    assert a != b and a == a and hash(a) != hash(b)


# ---- built-ins ----


@pytest.mark.parametrize("name", list(BUILTINS))
def test_builtin_values(name):
    assert getattr(Sym, name)().to_dict() == BUILTINS[name]


def test_builtins_are_built_anew():
    a = Sym.BTC_USD()
    b = Sym.BTC_USD()
    assert a is not b
    a.min_tick = 5.0
    a.ticker = None
    a.kind = SymKind.Stock()
    assert b.to_dict() == BUILTINS["BTC_USD"]
    assert Sym.BTC_USD().to_dict() == BUILTINS["BTC_USD"]


# ---- dict form ----


def round_trip(s):
    return Sym.from_dict(s.to_dict()).to_dict()


@pytest.mark.parametrize("make", [Sym, *(getattr(Sym, n) for n in BUILTINS)])
def test_dict_round_trip(make):
    before = make().to_dict()
    after = round_trip(make())
    assert list(after) == KEYS
    assert same(after, before)


def test_dict_round_trip_of_every_field():
    s = Sym()
    for i, name in enumerate(TEXT_FIELDS):
        setattr(s, name, f't{i} "\u00e9"\n')
    for value, name in zip((-1.5, 0.0, float("inf"), 1e-300), NUMBER_FIELDS):
        setattr(s, name, value)
    s.kind = SymKind.Other("etf")
    back = Sym.from_dict(s.to_dict())
    assert back.to_dict() == s.to_dict()
    assert repr(back) == repr(s)


@pytest.mark.parametrize(
    "text, debug", [("stock", "Stock"), ("crypto", "Crypto"), ("etf", 'Other("etf")'), ("", 'Other("")')]
)
def test_other_kind_through_dict(text, debug):
    s = Sym()
    s.kind = SymKind.Other(text)
    assert kind_debug(Sym.from_dict(s.to_dict()).kind) == debug


class Mapping:
    """Item access by text keys, without being a dict."""

    def __init__(self, d):
        self.d = d

    def __getitem__(self, key):
        return self.d[key]


def test_from_dict_reads_any_mapping_and_ignores_extra_keys():
    d = Sym.ETH_USD().to_dict()
    d["extra"] = object()
    assert Sym.from_dict(Mapping(d)).to_dict() == BUILTINS["ETH_USD"]


@pytest.mark.parametrize(
    "key, value, error",
    [
        ("metadata", KeyError, KeyError),
        ("id", KeyError, KeyError),
        ("min_tick", None, TypeError),
        ("price_scale", "1.0", TypeError),
        ("kind", None, TypeError),
        ("kind", SymKind.Crypto(), TypeError),
        ("ticker", 5, TypeError),
    ],
)
def test_from_dict_errors(key, value, error):
    d = Sym.BTC_USD().to_dict()
    if value is KeyError:
        del d[key]
    else:
        d[key] = value
    with pytest.raises(error) as info:
        Sym.from_dict(d)
    if error is KeyError:
        assert info.value.args == (key,)
    else:
        assert not str(info.value).startswith("argument")


def test_from_dict_none_texts():
    d = Sym.BTC_USD().to_dict()
    d["id"] = None
    s = Sym.from_dict(d)
    assert s.id is None and s.ticker_id == "BITSTAMP:BTCUSD"
    d["min_tick"] = 2  # any real number
    assert Sym.from_dict(d).min_tick == 2.0


def test_usable_from_any_thread():
    s = Sym.SOL_USD()
    out = []
    assert run_in_thread(lambda: out.append((repr(s), s.to_dict(), str(SymKind.from_str("forex"))))) is None
    assert out == [(repr(Sym.SOL_USD()), BUILTINS["SOL_USD"], "forex")]
