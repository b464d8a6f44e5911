"""Bars, instruments, the shared bar cursor and the backtester.

Bars live in a shared store (`Ohlcv`); a cursor (`Ctx`) walks one store bar by
bar and is shared by every indicator of `_lib` and every `Backtest` built on
it. Times are timezone-aware `datetime` values in UTC; a missing float is NaN.
"""

import builtins
import datetime
from typing import (
    Any,
    ClassVar,
    Iterator,
    Mapping,
    Protocol,
    SupportsFloat,
    TypeAlias,
    TypeVar,
    final,
    type_check_only,
)

import pandas

__all__ = [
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

_T_co = TypeVar("_T_co", covariant=True)

@type_check_only
class _SequenceOf(Protocol[_T_co]):
    """What the library reads as a sequence: an object with item access that
    iterates its elements, such as a list, a tuple, an `array('d')`, a numpy
    ndarray or a pandas Series (read in position order, whatever its index).

    A one-dimensional C-contiguous float64 ndarray, an `array('d')`, a
    memoryview of format "d" and a pandas float64 Series or Index are copied
    in one pass, anything else element by element. A str is refused, and so
    is an iterator or a generator, which has no item access: make a list of it
    first. The protocol names neither numpy nor pandas.
    """

    def __getitem__(self, index: int, /) -> Any: ...
    def __iter__(self) -> Iterator[_T_co]: ...

# A series of numbers: each element is read as a float (NaN kept).
_Floats: TypeAlias = _SequenceOf[SupportsFloat]
# A series of conditions: True, False or None (na) for each bar.
_Conditions: TypeAlias = _SequenceOf[bool | None]

@final
class Timeframe:
    """The interval one bar covers: a count of years, months, weeks, days, hours,
    minutes, seconds, ticks or ranges, or unknown.

    No constructor: use the static methods. The text form is the count and a unit
    letter ("15m", "1D"; "?" for unknown); a year counts 365 days and a month 30.
    Two objects compare equal only when they are the same object.
    """

    @staticmethod
    def from_str(timeframe: str) -> Timeframe:
        """Parses "15m", "4h", "1D", "1W", "1M", "1Y", "100T", "10R" (unit letters
        are case-sensitive); any other text gives `Unknown`, never an error."""
    @staticmethod
    def Years(value: int) -> Timeframe:
        """`value` years of 365 days."""
    @staticmethod
    def Months(value: int) -> Timeframe:
        """`value` months of 30 days."""
    @staticmethod
    def Weeks(value: int) -> Timeframe:
        """`value` weeks."""
    @staticmethod
    def Days(value: int) -> Timeframe:
        """`value` days."""
    @staticmethod
    def Hours(value: int) -> Timeframe:
        """`value` hours."""
    @staticmethod
    def Minutes(value: int) -> Timeframe:
        """`value` minutes."""
    @staticmethod
    def Seconds(value: int) -> Timeframe:
        """`value` seconds."""
    @staticmethod
    def Ticks(value: int) -> Timeframe:
        """Groups of `value` bars (no duration)."""
    @staticmethod
    def Ranges(value: int) -> Timeframe:
        """Groups of `value` bars (no duration)."""
    @staticmethod
    def Unknown() -> Timeframe:
        """No known interval; the timeframe of a new store."""
    @staticmethod
    def from_duration(duration: datetime.timedelta) -> Timeframe:
        """The largest unit that fits the whole seconds of `duration`, the rest
        dropped (7 days: Weeks(1); 29 days: Weeks(4)). ValueError "Invalid
        duration" below one second."""
    @property
    def years(self) -> int | None:
        """The count of a `Years` timeframe, else None."""
    @property
    def months(self) -> int | None:
        """The count of a `Months` timeframe, else None."""
    @property
    def weeks(self) -> int | None:
        """The count of a `Weeks` timeframe, else None."""
    @property
    def days(self) -> int | None:
        """The count of a `Days` timeframe, else None."""
    @property
    def hours(self) -> int | None:
        """The count of an `Hours` timeframe, else None."""
    @property
    def minutes(self) -> int | None:
        """The count of a `Minutes` timeframe, else None."""
    @property
    def seconds(self) -> int | None:
        """The count of a `Seconds` timeframe, else None."""
    @property
    def ticks(self) -> int | None:
        """The count of a `Ticks` timeframe, else None."""
    @property
    def ranges(self) -> int | None:
        """The count of a `Ranges` timeframe, else None."""
    @property
    def unknown(self) -> bool:
        """True for `Unknown`."""
    @property
    def duration(self) -> datetime.timedelta:
        """The length of one bar; ValueError "Invalid timeframe" for ticks, ranges
        and unknown."""
    def __repr__(self) -> str:
        """ "Minutes(15)", "Unknown"."""
    def __str__(self) -> str:
        """ "15m", "?"."""

@final
class SymKind:
    """The asset class of an instrument. No constructor: use the static methods.
    Its text form is "stock", "future", "option", "forex", "crypto", "unknown" or
    the text of `Other`."""

    @staticmethod
    def from_str(kind: str) -> SymKind:
        """One of the six words (case-sensitive), else `Other(kind)`."""
    @staticmethod
    def Stock() -> SymKind: ...
    @staticmethod
    def Future() -> SymKind: ...
    @staticmethod
    def Option() -> SymKind: ...
    @staticmethod
    def Forex() -> SymKind: ...
    @staticmethod
    def Crypto() -> SymKind: ...
    @staticmethod
    def Unknown() -> SymKind: ...
    @staticmethod
    def Other(kind: str) -> SymKind:
        """Any other asset class, named by `kind`."""
    def __repr__(self) -> str: ...
    def __str__(self) -> str: ...

@final
class Sym:
    """The instrument traded: identifiers, asset class and trading constants.

    `Sym()` has every text None, kind unknown and every number NaN (no price or
    quantity rounding). The backtester rounds every price to `min_tick` and
    refuses trades smaller than `min_qty`; `price_scale` and `point_value` are
    informative. Each holder keeps its own copy: a cursor copies the `Sym` it is
    given, and `Ctx.sym` returns another copy.
    """

    def __new__(cls) -> Sym:
        """The default instrument: no texts, kind unknown, NaN numbers."""
    def to_dict(self) -> dict[str, Any]:
        """The 13 fields in declaration order: "id", "ticker_id", "kind" (its
        text), "min_tick", "min_qty", "prefix", "currency", "base_currency",
        "ticker", "country", "price_scale", "point_value", "metadata"."""
    @staticmethod
    def from_dict(dict: Mapping[str, Any]) -> Sym:
        """An instrument from all 13 keys of `to_dict` (KeyError for a missing
        one; extra keys are ignored). Texts may be None; "kind" is a text such as
        "stock"; the four numbers must be numbers (NaN for not set), not None."""
    @staticmethod
    def BTC_USD() -> Sym:
        """Bitcoin in US dollars: `min_tick` 1.0, so the backtester rounds every
        price to a whole unit; `min_qty` 0.000001."""
    @staticmethod
    def ETH_USD() -> Sym:
        """Ether in US dollars: `min_tick` 0.1, `min_qty` 0.0001."""
    @staticmethod
    def SOL_USD() -> Sym:
        """Solana in US dollars: `min_tick` 0.01, `min_qty` 0.001."""
    @staticmethod
    def DOGE_USD() -> Sym:
        """Dogecoin in US dollars: `min_tick` 0.0001, `min_qty` 0.001."""
    @property
    def id(self) -> str | None:
        """Identifier of the instrument."""
    @id.setter
    def id(self, value: str | None) -> None: ...
    @property
    def ticker_id(self) -> str | None:
        """Ticker qualified by its exchange, such as "NASDAQ:AAPL"."""
    @ticker_id.setter
    def ticker_id(self, value: str | None) -> None: ...
    @property
    def kind(self) -> SymKind:
        """Asset class (a copy)."""
    @kind.setter
    def kind(self, value: SymKind) -> None: ...
    @property
    def min_tick(self) -> float:
        """Smallest price step; every backtest price is rounded to it (NaN: no
        rounding)."""
    @min_tick.setter
    def min_tick(self, value: float) -> None: ...
    @property
    def min_qty(self) -> float:
        """Smallest tradable quantity: smaller trades are dropped, and order sizes
        are rounded to six decimals once it is set (NaN: neither)."""
    @min_qty.setter
    def min_qty(self, value: float) -> None: ...
    @property
    def prefix(self) -> str | None:
        """Exchange prefix."""
    @prefix.setter
    def prefix(self, value: str | None) -> None: ...
    @property
    def currency(self) -> str | None:
        """Currency of the prices, shown by `Backtest.display`."""
    @currency.setter
    def currency(self, value: str | None) -> None: ...
    @property
    def base_currency(self) -> str | None:
        """Currency or asset traded."""
    @base_currency.setter
    def base_currency(self, value: str | None) -> None: ...
    @property
    def ticker(self) -> str | None:
        """Ticker without exchange."""
    @ticker.setter
    def ticker(self, value: str | None) -> None: ...
    @property
    def country(self) -> str | None:
        """Country."""
    @country.setter
    def country(self, value: str | None) -> None: ...
    @property
    def price_scale(self) -> float:
        """Price scale, the reciprocal of `min_tick` in the built-in instruments."""
    @price_scale.setter
    def price_scale(self, value: float) -> None: ...
    @property
    def point_value(self) -> float:
        """Value of one price point per unit (not used by the backtester)."""
    @point_value.setter
    def point_value(self, value: float) -> None: ...
    @property
    def metadata(self) -> str | None:
        """Free text."""
    @metadata.setter
    def metadata(self, value: str | None) -> None: ...
    def __repr__(self) -> str:
        """Sym(ticker_id=..., id=..., kind=...)."""
    def __str__(self) -> str: ...

@final
class OhlcvBar:
    """One bar: open and close times (UTC, or None) and open, high, low, close and
    volume (NaN when missing). Every field is settable; nothing relates the fields
    to each other (`Ohlcv.sanity_check` reports inconsistent bars)."""

    def __new__(
        cls,
        open_time: datetime.datetime | None = None,
        close_time: datetime.datetime | None = None,
        open: float | None = None,
        high: float | None = None,
        low: float | None = None,
        close: float | None = None,
        volume: float | None = None,
    ) -> OhlcvBar:
        """Times must be timezone-aware with a zero UTC offset (naive ones raise
        TypeError, other offsets ValueError); a None or omitted number is NaN."""
    def merge(self, other: OhlcvBar) -> OhlcvBar:
        """The bar covering both: open time and open of the earlier-opening bar,
        close time and close of the later-closing bar, the higher high, the lower
        low (NaN ignored) and the summed volume (NaN when either is NaN)."""
    def to_dict(self) -> dict[str, Any]:
        """The seven fields: "open_time", "close_time", "open", "high", "low",
        "close", "volume"."""
    @staticmethod
    def from_dict(obj: object) -> OhlcvBar:
        """A bar from the seven attributes (not items) of `obj`, such as another
        bar; a plain dict has none of them and raises AttributeError."""
    @property
    def open_time(self) -> datetime.datetime | None:
        """When the bar opens (UTC)."""
    @open_time.setter
    def open_time(self, value: datetime.datetime | None) -> None: ...
    @property
    def close_time(self) -> datetime.datetime | None:
        """When the bar closes (UTC)."""
    @close_time.setter
    def close_time(self, value: datetime.datetime | None) -> None: ...
    @property
    def open(self) -> float:
        """First price."""
    @open.setter
    def open(self, value: float) -> None: ...
    @property
    def high(self) -> float:
        """Highest price."""
    @high.setter
    def high(self, value: float) -> None: ...
    @property
    def low(self) -> float:
        """Lowest price."""
    @low.setter
    def low(self, value: float) -> None: ...
    @property
    def close(self) -> float:
        """Last price."""
    @close.setter
    def close(self, value: float) -> None: ...
    @property
    def volume(self) -> float:
        """Quantity traded."""
    @volume.setter
    def volume(self, value: float) -> None: ...
    def __repr__(self) -> str:
        """OhlcvBar { open_time: Some(...), ..., volume: ... }."""
    def __str__(self) -> str: ...

@final
class Ohlcv:
    """A handle to a shared bar store.

    `copy()`, `ref()`, `Ctx(ohlcv)` and `Ctx.ohlcv` share the store: an edit
    through any handle is seen by all of them and by every cursor on it.
    `slice`, `head`, `tail`, `resample` and the constructors make new stores.
    Bars are kept in the order given; nothing sorts them implicitly.
    """

    def __new__(cls) -> Ohlcv:
        """A new empty store with timeframe `Unknown`."""
    @staticmethod
    def from_bars(bars: _SequenceOf[OhlcvBar]) -> Ohlcv:
        """A new store holding copies of `bars` in sequence order."""
    @staticmethod
    def from_pandas(df: object, timeframe: Timeframe | None = None) -> Ohlcv:
        """A new store from the columns of a data frame, read as attributes.

        The columns read are exactly "open", "high", "low", "close", "volume"
        (numbers read as floats; a missing column is NaN on every bar),
        "open_time" and "close_time" (timezone-aware datetimes with a zero UTC
        offset, NaT or None for absent; a frame without either falls back to a
        "time" column for both). The index is not read and names are case-sensitive: a frame
        with "Open" ... "Volume" columns and a DatetimeIndex gives an empty
        store. Naive times raise TypeError, other offsets ValueError; columns of
        different lengths are an internal fault. `timeframe`, when given, is set
        on the new store. Each column is read as any other series input is (a
        Series, an ndarray, a list), so `df` may be any object with these
        attributes.
        """
    def slice(self, slice: builtins.slice) -> Ohlcv:
        """A new store with the bars of `slice` (Python's rules for start and
        stop; a step above 1 is applied; a negative step is an internal fault)."""
    def head(self, count: int) -> Ohlcv:
        """A new store with the first `count` bars."""
    def tail(self, count: int) -> Ohlcv:
        """A new store with the last `count` bars."""
    def copy(self) -> Ohlcv:
        """Another handle to the same store (not a copy of the bars)."""
    def ref(self) -> Ohlcv:
        """Another handle to the same store, as `copy`."""
    def extend(self, other: Ohlcv) -> None:
        """Appends copies of `other`'s bars."""
    def resample(self, timeframe: Timeframe, align_utc: bool) -> Ohlcv:
        """A new store whose bars merge groups of consecutive bars.

        `Ticks(n)` and `Ranges(n)` group n bars. Otherwise, with `align_utc`
        False a group spans the timeframe's duration from its first bar's open
        time; with True groups are UTC calendar periods (weeks start on Monday;
        `Days` and `Hours` groups get the period's end as close time). Every bar
        needs an open time; `Unknown` with `align_utc` False is an internal
        fault.
        """
    def sort(self, ascending: bool) -> None:
        """Sorts in place by open time (bars without one first when ascending)."""
    def reverse(self) -> None:
        """Reverses the order in place."""
    def clear(self) -> None:
        """Removes every bar; the timeframe stays."""
    def pop(self) -> OhlcvBar | None:
        """Removes and returns the last bar, None when empty."""
    def shift(self) -> OhlcvBar | None:
        """Removes and returns the first bar, None when empty."""
    def push(self, bar: OhlcvBar) -> None:
        """Appends a copy of `bar`."""
    def push_many(self, bars: _SequenceOf[OhlcvBar]) -> None:
        """Appends copies of `bars`; a bad element leaves the store unchanged."""
    def to_pandas(self) -> pandas.DataFrame:
        """A `pandas.DataFrame` of the seven columns "open_time", "close_time"
        (datetime64 in UTC, NaT for absent), "open", "high", "low", "close",
        "volume" (float64), which `from_pandas` reads back. Imports pandas."""
    def sanity_check(self) -> tuple[bool, list[str]]:
        """(True, []) for a consistent store, else (False, problem lines).

        Reported: an empty store; volume NaN on every bar; and per bar, in one
        line "bar[i | open_time | close_time]: ...", a close time not after the
        open time, an open time before the previous bar's close time, a close or
        open time not after the previous bar's, a NaN open, high, low or close,
        and a NaN volume (when some bar has one). A missing time counts as
        earlier than every time, so bars without close times always fail.
        """
    @property
    def timeframe(self) -> Timeframe:
        """The store's timeframe (`Unknown` until set)."""
    @timeframe.setter
    def timeframe(self, value: Timeframe) -> None: ...
    @property
    def open_time(self) -> list[datetime.datetime | None]:
        """Open times, one per bar (a copy)."""
    @property
    def close_time(self) -> list[datetime.datetime | None]:
        """Close times, one per bar (a copy)."""
    @property
    def open(self) -> list[float]:
        """Opens, one per bar (a copy)."""
    @property
    def high(self) -> list[float]:
        """Highs, one per bar (a copy)."""
    @property
    def low(self) -> list[float]:
        """Lows, one per bar (a copy)."""
    @property
    def close(self) -> list[float]:
        """Closes, one per bar (a copy)."""
    @property
    def volume(self) -> list[float]:
        """Volumes, one per bar (a copy)."""
    @property
    def bars(self) -> list[OhlcvBar]:
        """The bars (copies)."""
    def __len__(self) -> int: ...
    # Not iterable (iter() raises TypeError): iterate `bars`, or step a `Ctx`.
    # Declared None because a checker would otherwise iterate through
    # `__getitem__`, which gives None past the end instead of IndexError.
    __iter__: ClassVar[None]
    def __getitem__(self, index: int, /) -> OhlcvBar | None:
        """A copy of bar `index` (negative counts from the end), None out of
        range."""

@final
class CtxSkip:
    """A jump target for `Ctx.skip` and `Backtest.skip`. No constructor: use the
    static methods. A target beyond the last bar, or a time not found, means the
    last bar."""

    @staticmethod
    def end() -> CtxSkip:
        """The last bar."""
    @staticmethod
    def bars(bars: int) -> CtxSkip:
        """`bars` bars ahead of the cursor."""
    @staticmethod
    def bar_index(bar_index: int) -> CtxSkip:
        """The bar at `bar_index` (also backwards)."""
    @staticmethod
    def open_time_eq(open_time: datetime.datetime) -> CtxSkip:
        """The first bar opening at `open_time`."""
    @staticmethod
    def open_time_geq(open_time: datetime.datetime) -> CtxSkip:
        """The first bar opening at or after `open_time`."""

@final
class Ctx:
    """A bar cursor over a store, with the instrument traded.

    Every indicator and backtest built on this object, or on `ref()`, shares its
    position: whoever steps moves all of them. A new cursor has no current bar
    (`bar_index` 0, `is_initialized` False); the first step goes to bar 0.
    Indicator `next` calls never move it; `collect`, iteration, `next()`,
    `skip()` and the backtest drivers do. Bound to the thread that made it.
    """

    def __new__(cls, ohlcv: Ohlcv | None = None, sym: Sym | None = None) -> Ctx:
        """A cursor over `ohlcv` (shared, not copied; a new empty store when
        None) with a copy of `sym` (the default `Sym` when None)."""
    def copy(self) -> Ctx:
        """An independent cursor over the same store, starting where this one
        stands."""
    def reset(self) -> None:
        """Rewinds the cursor to "no current bar"; indicator histories continue."""
    def next(self) -> int | None:
        """One step: the new bar index, or None at the end (the cursor stays)."""
    def skip(self, skip: CtxSkip) -> None:
        """Jumps to the target without evaluating anything; on a cursor that has
        not stepped yet the next step still goes to bar 0."""
    def ref(self) -> Ctx:
        """Another handle to this same cursor."""
    @property
    def bar_index(self) -> int:
        """The current bar index (0 before the first step)."""
    @property
    def bar(self) -> OhlcvBar:
        """A copy of the bar at `bar_index` (bar 0 before the first step)."""
    @property
    def is_initialized(self) -> bool:
        """True once the cursor has stepped onto a bar."""
    @property
    def sym(self) -> Sym:
        """A copy of the instrument."""
    @property
    def ohlcv(self) -> Ohlcv:
        """A handle to the cursor's store."""
    def __len__(self) -> int:
        """The store's current bar count."""
    def __iter__(self) -> Ctx: ...
    def __next__(self) -> int:
        """One step: the new bar index; StopIteration at the end."""

@final
class Signal:
    """A trading instruction for `Backtest.signal`. No constructor: use the static
    methods."""

    @staticmethod
    def Hold() -> Signal:
        """Do nothing."""
    @staticmethod
    def Size(size: float) -> Signal:
        """An order of `size` contracts (positive buys, negative sells), added to
        the current position: it is not a target. From a long position of 100,
        Size(-100) closes it and Size(-200) reverses it to short 100."""
    @staticmethod
    def EquityPct(equity_pct: float) -> Signal:
        """Make the position worth `equity_pct` of the equity, a fraction (1.0 all
        long, -1.0 all short, 0.0 flat, 0.5 half): the order is target -
        position, with the target sized from the last valued equity and this
        bar's close. Nothing caps the size: `EquityPct(100)` buys a hundred times
        the equity, not all of it, and no cash or margin is checked. A target
        within 0.00001 of the last one places nothing."""
    @staticmethod
    def CloseAll() -> Signal:
        """An order that brings the position back to zero."""
    @staticmethod
    def Long() -> Signal:
        """`EquityPct(1.0)`: the whole equity long, sized at the signal bar's
        close and filled at the next open (or this close with
        `process_orders_on_close`)."""
    @staticmethod
    def Short() -> Signal:
        """`EquityPct(-1.0)`: the whole equity short."""
    @property
    def id(self) -> str | None:
        """A free label, kept on the signal only."""
    @id.setter
    def id(self, value: str | None) -> None: ...
    @property
    def comment(self) -> str | None:
        """A free note, kept on the signal only."""
    @comment.setter
    def comment(self, value: str | None) -> None: ...

@final
class TradeDirection:
    """Long (1) or short (-1); compares equal to its int."""

    Long: ClassVar[TradeDirection]
    Short: ClassVar[TradeDirection]
    __hash__: ClassVar[None]  # type: ignore[assignment]
    def __int__(self) -> int: ...
    def __eq__(self, value: object, /) -> bool: ...
    def __ne__(self, value: object, /) -> bool: ...
    def __repr__(self) -> str:
        """ "TradeDirection.Long" or "TradeDirection.Short"."""

@final
class TradeEvent:
    """One fill: the opening or closing of a trade. Made by a backtest only."""

    def to_dict(self) -> dict[str, Any]:
        """ "id", "order_bar_index", "fill_bar_index", "price", "comment"."""
    @property
    def id(self) -> str | None:
        """For orders from `EquityPct` signals, the bar index at which the order
        was placed; None for `Size` and `CloseAll` orders."""
    @property
    def order_bar_index(self) -> int:
        """The bar during which the order was placed."""
    @property
    def fill_bar_index(self) -> int:
        """The bar at which it filled."""
    @property
    def price(self) -> float:
        """The fill price, rounded to the instrument's `min_tick`."""
    @property
    def comment(self) -> str | None:
        """Always None in events made by the backtester."""

@final
class Trade:
    """One position from an entry fill to an exit fill. Made by a backtest only."""

    def to_dict(self) -> dict[str, Any]:
        """ "size", "pnl", "entry" and "exit" (event dicts or None)."""
    @property
    def size(self) -> float:
        """the direction and the number of contracts traded in the closed trade. If the value is > 0, the market position was long."""
    @property
    def entry(self) -> TradeEvent:
        """The opening fill (every trade has one)."""
    @property
    def exit(self) -> TradeEvent | None:
        """The closing fill; None while the trade is open."""
    @property
    def pnl(self) -> float:
        """(exit - entry price) * size when closed; for an open trade as of the
        last valuation; NaN before the first."""
    @property
    def direction(self) -> TradeDirection:
        """Long when size >= 0, else Short."""
    @property
    def is_active(self) -> bool:
        """Entered and not closed."""
    @property
    def is_closed(self) -> bool:
        """Has an exit."""

@final
class Backtest:
    """A signal-driven backtest over the cursor of a `Ctx`.

    Per bar: `on_bar_open()` (adds this bar's equity entries and, by default,
    fills pending orders at this bar's open), signals, `on_bar_close()`. An order
    placed during bar t fills at the open of bar t + 1, or at the close of bar t
    with `process_orders_on_close`. Prices are rounded to the instrument's
    `min_tick`. The backtest shares the cursor with the indicators on it; there
    is no reset. Bound to the thread that made it.
    """

    def __new__(
        cls,
        ctx: Ctx,
        initial_capital: float = 1000.0,
        process_orders_on_close: bool = False,
        debug: bool = False,
    ) -> Backtest:
        """A backtest on the cursor of `ctx` (shared) and its instrument."""
    def on_bar_open(self) -> None:
        """The bar-open step of the bar under the cursor; does not move it."""
    def on_bar_close(self) -> None:
        """The bar-close step (fills pending orders with
        `process_orders_on_close`)."""
    def signal(self, signal: Signal) -> None:
        """Places the signal's order for the current bar; it waits for the next
        fill. The cursor does not move."""
    def signal_list(self, signals: _SequenceOf[Signal | None]) -> None:
        """For each element: one cursor step, the bar-open step, the signal (None
        for none) and the bar-close step; stops at the end of the data or of the
        list, so pass one element per bar."""
    def signal_dict(self, signals: dict[int, Signal]) -> None:
        """As `signal_list` over every remaining bar, the signal of key k applied
        on bar k."""
    def skip(self, skip: CtxSkip) -> None:
        """Runs the bars up to the target without signals."""
    def to_pine(self) -> str:
        """The trades as a Pine Script version 5 strategy text."""
    def display(self) -> None:
        """Prints the summary tables and an equity chart on standard output.

        The summary's Sharpe and Sortino ratios are those of `sharpe_ratio(0.0)`
        and `sortino_ratio(0.0)`: per bar, not annualised. The chart plots
        `net_equity_list`, the net (closed-trade) equity, one point per bar: open
        profit is not in it, so it moves only when a trade closes.
        """
    def sharpe_ratio(self, rfr: float) -> float:
        """(mean - rfr) / population deviation of `returns_list`; NaN without
        returns or deviation.

        Per bar, not annualised: `rfr` is a return per bar too, and for a yearly
        figure multiply by the square root of the bars in a year (252 daily bars:
        sqrt(252)).
        """
    def sortino_ratio(self, rfr: float) -> float:
        """(mean - rfr) / deviation of the negative returns about their own mean;
        NaN without negative returns or their deviation.

        Per bar, not annualised, as `sharpe_ratio`.
        """
    @property
    def initial_capital(self) -> float: ...
    @property
    def process_orders_on_close(self) -> bool: ...
    @property
    def ctx(self) -> Ctx:
        """A handle to the shared cursor."""
    @property
    def equity(self) -> float:
        """The last equity entry (capital + net profit + open profit), the initial
        capital before the first bar."""
    @property
    def equity_list(self) -> list[float]:
        """One entry per bar-open step (NaN until that bar is valued)."""
    @property
    def net_equity(self) -> float:
        """`initial_capital + net_profit`"""
    @property
    def net_equity_list(self) -> list[float]:
        """Capital + net profit, one entry per bar-open step: the net equity,
        without open profit, that the chart of `display` plots."""
    @property
    def pnl_list(self) -> list[float]:
        """The profit of each closed trade, in closing order."""
    @property
    def open_profit(self) -> float: ...
    @property
    def net_profit(self) -> float: ...
    @property
    def net_profit_pct(self) -> float:
        """`net_profit / initial_capital`, a fraction."""
    @property
    def gross_profit(self) -> float: ...
    @property
    def gross_profit_pct(self) -> float:
        """A fraction of the initial capital."""
    @property
    def gross_loss(self) -> float:
        """Positive."""
    @property
    def gross_loss_pct(self) -> float:
        """A fraction of the initial capital."""
    @property
    def win_rate(self) -> float:
        """Winning over closed trades (a trade with pnl 0 loses); NaN without
        closed trades."""
    @property
    def profit_factor(self) -> float: ...
    @property
    def avg_trade(self) -> float: ...
    @property
    def avg_winning_trade(self) -> float: ...
    @property
    def avg_losing_trade(self) -> float: ...
    @property
    def avg_win_loss_ratio(self) -> float: ...
    @property
    def returns_list(self) -> list[float]:
        """Relative change of `equity_list` from bar to bar: the per-bar returns
        that `sharpe_ratio` and `sortino_ratio` read."""
    @property
    def position_size(self) -> float:
        """The net position in contracts (+ long, - short)."""
    @property
    def open_trades(self) -> list[Trade]:
        """Copies of the open trades, oldest first."""
    @property
    def closed_trades(self) -> list[Trade]:
        """Copies of the closed trades (and closed parts), in closing order."""
    @property
    def trades(self) -> list[Trade]:
        """The open trades, then the closed ones."""
    def __len__(self) -> int:
        """The store's bar count."""
    def __iter__(self) -> Backtest: ...
    def __next__(self) -> int:
        """One cursor step and the bar-open step; the new bar index."""

def _get_core_version() -> str:
    """The library version, "0.2.0"."""

def expectancy(pnl: _Floats) -> float:
    """The expectancy of a list of trade results, without the smallest win."""

def expectancy_score(expectancy: float, opportunity_bars: float) -> float:
    """expectancy * opportunity_bars."""

def pnl(qty: float, entry_price: float, current_price: float) -> float:
    """qty * (current_price - entry_price)."""

def profit_factor(gross_profit: float, gross_loss: float) -> float:
    """gross_profit / gross_loss; NaN for a zero loss."""

def long_net_profit_ratio(long_net_profit: float, short_net_profit: float) -> float:
    """-long_net_profit / short_net_profit; NaN for a zero divisor."""

def win_rate(profitable_trades: int, total_trades: int) -> float:
    """profitable_trades / total_trades; NaN for 0 trades."""

def avg_trade(net_profit: float, closed_trades: int) -> float:
    """net_profit / closed_trades; NaN for 0 trades."""

def avg_winning_trade(gross_profit: float, winning_trades: int) -> float:
    """gross_profit / winning_trades; NaN for 0 trades."""

def avg_losing_trade(gross_loss: float, losing_trades: int) -> float:
    """gross_loss / losing_trades; NaN for 0 trades."""

def avg_win_loss_ratio(avg_winning_trade: float, avg_losing_trade: float) -> float:
    """avg_winning_trade / avg_losing_trade; NaN for a zero divisor."""

def sharpe_ratio(mean_returns: float, std_returns: float, risk_free_rate: float) -> float:
    """(mean_returns - risk_free_rate) / std_returns; NaN for a zero deviation.
    The ratio is per whatever period the returns are (per bar for a backtest's
    `returns_list`); nothing is annualised."""

def sortino_ratio(mean_returns: float, negative_returns_stdev: float, risk_free_rate: float) -> float:
    """(mean_returns - risk_free_rate) / negative_returns_stdev; NaN for a zero
    deviation. Per the period of the returns, as `sharpe_ratio`; nothing is
    annualised."""

def omega_ratio(positive_returns_sum: float, negative_returns_sum: float, risk_free_rate: float) -> float:
    """(positive_returns_sum - risk_free_rate) / negative_returns_sum; NaN for a
    zero divisor."""

def net_profit_pct(net_profit: float, initial_capital: float) -> float:
    """net_profit / initial_capital, a fraction (no zero test)."""

def gross_profit_pct(gross_profit: float, initial_capital: float) -> float:
    """gross_profit / initial_capital (no zero test)."""

def gross_loss_pct(gross_loss: float, initial_capital: float) -> float:
    """gross_loss / initial_capital (no zero test)."""

def long_net_profit_pct(long_net_profit: float, initial_capital: float) -> float:
    """long_net_profit / initial_capital (no zero test)."""

def short_net_profit_pct(short_net_profit: float, initial_capital: float) -> float:
    """short_net_profit / initial_capital (no zero test)."""

def accuracy(tp_count: float, fp_count: float, fn_count: float, tn_count: float) -> float:
    """(tp + tn) / (tp + fp + fn + tn)."""

def precision(tp_count: float, fp_count: float) -> float:
    """tp / (tp + fp)."""

def recall(tp_count: float, fn_count: float) -> float:
    """tp / (tp + fn)."""

def f1(precision: float, recall: float) -> float:
    """2 * precision * recall / (precision + recall); NaN when both are 0."""
