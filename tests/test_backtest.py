"""The backtester: signals, trades and directions, the order book and engine
(fill timing, closing and splitting, valuation, the equity-fraction sizing),
the drivers and the getters of `Backtest`."""

import math

import pytest

import _lib
import vuzad_core
from vuzad_core import Backtest, Ctx, CtxSkip, Ohlcv, OhlcvBar, Signal, Sym, Trade, TradeDirection, TradeEvent
from conftest import columns, internal_fault, ramp_store, run_in_thread, same
from references import random_walk

NAN = float("nan")


# ---- fixtures and helpers ----


def store_of(opens, closes):
    return Ohlcv.from_bars(
        [OhlcvBar(open=o, high=max(o, c), low=min(o, c), close=c, volume=1.0) for o, c in zip(opens, closes)]
    )


def make(n=10, sym=None, **kwargs):
    ctx = Ctx(ramp_store(n), sym)
    return ctx, Backtest(ctx, **kwargs)


def run_bar(ctx, bt, *signals):
    """One hand-driven bar: step, bar-open hook, signals, bar-close hook."""
    assert ctx.next() is not None
    bt.on_bar_open()
    for s in signals:
        bt.signal(s)
    bt.on_bar_close()


def sizes(trades):
    return [t.size for t in trades]


def sym_with(min_tick=NAN, min_qty=NAN):
    s = Sym()
    s.min_tick = min_tick
    s.min_qty = min_qty
    return s


# ---- Signal, Trade, TradeEvent, TradeDirection ----


@pytest.mark.parametrize("cls", [Signal, Trade, TradeEvent, TradeDirection])
def test_value_classes_have_no_constructor(cls):
    with pytest.raises(TypeError) as info:
        cls()
    assert str(info.value) == f"No constructor defined for {cls.__name__}"
    assert cls.__doc__ is None


def test_signal_labels():
    s = Signal.Hold()
    assert s.id is None and s.comment is None
    s.id = "a"
    s.comment = "note"
    assert (s.id, s.comment) == ("a", "note")
    s.id = None
    assert s.id is None
    with pytest.raises(AttributeError) as info:
        del s.comment
    assert str(info.value) == "can't delete attribute"
    with pytest.raises(TypeError) as info:
        s.id = 5
    assert str(info.value) == "argument 'id': 'int' object cannot be converted to 'str'"
    assert s.comment == "note"


@pytest.mark.parametrize("make_signal, name", [(Signal.Size, "size"), (Signal.EquityPct, "equity_pct")])
def test_signal_payload_conversion(make_signal, name):
    with pytest.raises(TypeError) as info:
        make_signal("x")
    assert str(info.value).startswith(f"argument '{name}': ")
    assert make_signal.__text_signature__ == f"({name})"
    make_signal(2)  # any number converts
    make_signal(NAN)


def test_trade_direction():
    long, short = TradeDirection.Long, TradeDirection.Short
    assert repr(long) == "TradeDirection.Long" and repr(short) == "TradeDirection.Short"
    assert (int(long), int(short)) == (1, -1)
    assert long == 1 and short == -1 and long == True  # noqa: E712
    assert not (short == 255) and not (long == 1.0)
    assert long != short and long == TradeDirection.Long and short != 1
    assert 1 == long and -1 != long
    with pytest.raises(TypeError):
        long < 1  # noqa: B015
    with pytest.raises(TypeError):
        hash(long)


class Index:
    """An object whose `__index__` raises `error`, or returns it when it is a number."""

    def __init__(self, error):
        self.error = error

    def __index__(self):
        if isinstance(self.error, int):
            return self.error
        raise self.error


@pytest.mark.parametrize("error", [TypeError("no"), 2**70])
def test_trade_direction_against_what_is_not_an_index_is_identity(error):
    assert not (TradeDirection.Long == Index(error)) and TradeDirection.Long != Index(error)


@pytest.mark.parametrize("error", [KeyboardInterrupt(), ValueError("no"), MemoryError()])
def test_trade_direction_comparison_raises_other_errors_of_index(error):
    with pytest.raises(type(error)) as info:
        TradeDirection.Long == Index(error)  # noqa: B015
    assert info.value is error


# ---- fill timing ----


@pytest.mark.parametrize(
    "on_close, entry_price, fill_bar, pnl, equity, net_equity",
    [
        # Placed during bar 0, filled at bar 1's open and valued at its close in
        # bar 1's open hook.
        (False, 11.0, 1, 1.0, [1000.0, 1001.0], [1000.0, 1000.0]),
        # Placed during bar 0 and filled at its close; bar 1 waits for its close hook.
        (True, 10.5, 0, 0.0, [1000.0, NAN], [1000.0, NAN]),
    ],
)
def test_fill_timing(on_close, entry_price, fill_bar, pnl, equity, net_equity):
    ctx, bt = make(process_orders_on_close=on_close)
    run_bar(ctx, bt, Signal.Size(2))
    ctx.next()
    bt.on_bar_open()
    [trade] = bt.open_trades
    assert trade.to_dict() == {
        "size": 2.0,
        "pnl": pnl,
        "entry": {"id": None, "order_bar_index": 0, "fill_bar_index": fill_bar, "price": entry_price, "comment": None},
        "exit": None,
    }
    assert trade.is_active and not trade.is_closed and trade.exit is None
    assert trade.direction == TradeDirection.Long
    assert (bt.position_size, bt.open_profit) == (2.0, pnl)
    assert same(bt.equity_list, equity) and same(bt.net_equity_list, net_equity)


def test_fill_at_next_open_then_reverse():
    ctx, bt = make()
    run_bar(ctx, bt, Signal.Size(2))
    ctx.next()
    bt.on_bar_open()
    assert bt.open_profit == 1.0
    assert bt.equity_list == [1000.0, 1001.0] and bt.net_equity_list == [1000.0, 1000.0]
    assert (bt.equity, bt.net_equity) == (1001.0, 1000.0)
    bt.signal(Signal.Size(-3))
    bt.on_bar_close()
    ctx.next()
    bt.on_bar_open()
    [closed] = bt.closed_trades
    assert closed.to_dict() == {
        "size": 2.0,
        "pnl": 2.0,
        "entry": {"id": None, "order_bar_index": 0, "fill_bar_index": 1, "price": 11.0, "comment": None},
        "exit": {"id": None, "order_bar_index": 1, "fill_bar_index": 2, "price": 12.0, "comment": None},
    }
    [short] = bt.open_trades
    assert (short.size, short.entry.price, short.direction) == (-1.0, 12.0, TradeDirection.Short)
    assert short.pnl == (12.5 - 12.0) * -1
    assert bt.position_size == -1.0
    assert (bt.net_profit, bt.gross_profit, bt.gross_loss, bt.win_rate) == (2.0, 2.0, 0.0, 1.0)
    assert bt.net_equity_list[-1] == 1002.0 and bt.equity_list[-1] == 1002.0 - 0.5


def test_fill_at_close_values_in_the_close_hook():
    ctx, bt = make(process_orders_on_close=True)
    ctx.next()
    bt.on_bar_open()
    bt.signal(Signal.Size(2))
    assert bt.open_trades == [] and math.isnan(bt.equity_list[0])
    bt.on_bar_close()
    assert sizes(bt.open_trades) == [2.0]
    assert bt.equity_list == [1000.0] and bt.net_equity_list == [1000.0]
    # Iteration runs only the bar-open hook: an order placed now waits.
    assert next(bt) == 1
    bt.signal(Signal.Size(-2))
    assert next(bt) == 2
    assert sizes(bt.open_trades) == [2.0] and bt.closed_trades == []
    bt.on_bar_close()
    [closed] = bt.closed_trades
    assert (closed.entry.price, closed.exit.price, closed.pnl) == (10.5, 12.5, 4.0)
    assert (closed.exit.order_bar_index, closed.exit.fill_bar_index) == (2, 2)


def test_orders_placed_before_the_first_hook_fill_at_the_first_processing():
    # Fault mended: the fill at the open of bar 0 has no bar before it, and its
    # order bar is bar 0 rather than a wrapped-around index.
    ctx, bt = make()
    bt.signal(Signal.Size(1))
    bt.signal(Signal.Size(1))
    run_bar(ctx, bt)
    assert [(t.entry.price, t.entry.order_bar_index, t.entry.fill_bar_index) for t in bt.open_trades] == [
        (10.0, 0, 0),
        (10.0, 0, 0),
    ]
    assert bt.position_size == 2.0
    assert bt.equity_list == [1000.0 + 2 * 0.5]


# ---- closing opposite trades ----


@pytest.mark.parametrize(
    "openings, order, closed, still_open",
    [
        # A smaller order splits the trade: it keeps its place and entry.
        ([3], -1, [(1.0, 1.0)], [(2.0, 11.0)]),
        # Oldest first: the first closes fully, the second is reduced.
        ([1, 2], -2.5, [(1.0, 2.0), (1.5, 1.5)], [(0.5, 12.0)]),
        # An exact close opens nothing.
        ([2], -2, [(2.0, 2.0)], []),
        # A larger order closes and opens the remainder the other way.
        ([-2], 3, [(-2.0, -2.0)], [(1.0, 12.0)]),
        # Orders of the same direction add trades.
        ([1, 1], 1, [], [(1.0, 11.0), (1.0, 12.0), (1.0, 13.0)]),
    ],
)
def test_closing_order(openings, order, closed, still_open):
    ctx, bt = make()
    for size in openings:
        run_bar(ctx, bt, Signal.Size(size))
    run_bar(ctx, bt, Signal.Size(order))
    run_bar(ctx, bt)
    assert [(t.size, t.pnl) for t in bt.closed_trades] == closed
    assert [(t.size, t.entry.price) for t in bt.open_trades] == still_open
    assert all(t.is_closed and not t.is_active for t in bt.closed_trades)
    assert bt.position_size == sum(s for s, _ in still_open)
    assert bt.pnl_list == [p for _, p in closed]


def test_trades_lists_open_first_then_closed():
    ctx, bt = make()
    run_bar(ctx, bt, Signal.Size(3))
    run_bar(ctx, bt, Signal.Size(-1))
    run_bar(ctx, bt)
    assert sizes(bt.trades) == [2.0, 1.0]
    # The split part keeps the entry of the trade it came from.
    assert bt.closed_trades[0].entry.to_dict() == bt.open_trades[0].entry.to_dict()
    # Getters hand out copies.
    bt.trades[0].to_dict()["size"] = 9
    assert sizes(bt.open_trades) == [2.0]


@pytest.mark.parametrize(
    "signal, text",
    [
        (Signal.CloseAll(), "-0.0"),  # a flat position closes with an order of -0.0
        (Signal.Size(-0.0), "-0.0"),
        (Signal.Size(0.0), "0.0"),
    ],
)
def test_zero_orders_open_nothing(signal, text, capfd):
    ctx, bt = make(debug=True)
    run_bar(ctx, bt, signal)
    run_bar(ctx, bt)
    assert bt.trades == [] and bt.position_size == 0.0
    assert bt.equity_list == [1000.0, 1000.0]
    assert capfd.readouterr().err == f"Order {{ id: 0, size: {text}, tag: None }}\n"


def test_close_all_order_text(capfd):
    ctx, bt = make(debug=True)
    run_bar(ctx, bt, Signal.CloseAll())
    run_bar(ctx, bt, Signal.Size(2))
    run_bar(ctx, bt, Signal.CloseAll())
    run_bar(ctx, bt)
    assert capfd.readouterr().err == (
        "Order { id: 0, size: -0.0, tag: None }\n"
        "Order { id: 1, size: 2.0, tag: None }\n"
        "Order { id: 2, size: -2.0, tag: None }\n"
    )
    assert sizes(bt.closed_trades) == [2.0] and bt.open_trades == [] and bt.position_size == 0.0


def test_zero_profit_trade_counts_as_losing():
    ctx = Ctx(store_of([10.0] * 4, [10.0] * 4))
    bt = Backtest(ctx)
    run_bar(ctx, bt, Signal.Size(1))
    run_bar(ctx, bt, Signal.Size(-1))
    run_bar(ctx, bt)
    assert bt.pnl_list == [0.0]
    assert (bt.win_rate, bt.gross_loss, bt.avg_losing_trade, bt.avg_trade) == (0.0, 0.0, 0.0, 0.0)
    # Zero gross loss: no profit factor; no winning trade: no ratio.
    assert math.isnan(bt.profit_factor) and math.isnan(bt.avg_winning_trade) and math.isnan(bt.avg_win_loss_ratio)


# ---- sizing from an equity fraction ----


@pytest.mark.parametrize(
    "bars, trades",
    [
        # The same target twice places one order.
        ([[Signal.EquityPct(1.0)], [Signal.EquityPct(1.0)]], 1),
        ([[Signal.Long()], [Signal.Long()]], 1),
        # Within the 0.00001 filter.
        ([[Signal.EquityPct(1.0)], [Signal.EquityPct(1.000009)]], 1),
        # A CloseAll does not reset the filter: the second target places nothing.
        ([[Signal.Long()], [Signal.CloseAll()], [Signal.Long()]], 1),
        # A new target trades.
        ([[Signal.Long()], [Signal.Short()]], 2),
        ([[Signal.Short()], [Signal.EquityPct(0.0)]], 1),
    ],
)
def test_equity_pct_change_filter(bars, trades):
    ctx, bt = make()
    for signals in bars:
        run_bar(ctx, bt, *signals)
    run_bar(ctx, bt)
    assert len(bt.trades) == trades


def test_equity_pct_sizing_and_tag():
    ctx, bt = make()
    run_bar(ctx, bt, Signal.Long())
    run_bar(ctx, bt, Signal.EquityPct(-0.5))
    run_bar(ctx, bt)
    # Bar 0: all of 1000 at bar 0's close, 10.5; placed at bar 0, so tagged "0".
    long_size = 1.0 * 1000.0 / 10.5
    first = bt.closed_trades[0]
    assert (first.size, first.entry.id, first.exit.id) == (long_size, "0", "1")
    # Bar 1: half the equity valued at bar 1's close (11.5), short.
    equity = 1000.0 + (11.5 - 11.0) * long_size
    target = -1.0 * (0.5 * equity / 11.5) - long_size
    assert sizes(bt.open_trades) == [target + long_size]
    assert bt.open_trades[0].entry.id == "1"


def test_long_and_short_drive_like_their_fractions():
    def run(signals):
        ctx, bt = make(20)
        bt.signal_list(signals)
        return [t.to_dict() for t in bt.trades], bt.equity_list

    assert run([Signal.Long(), None, Signal.Short(), None, Signal.Long()]) == run(
        [Signal.EquityPct(1.0), None, Signal.EquityPct(-1.0), None, Signal.EquityPct(1.0)]
    )


def test_equity_pct_between_hooks_with_fills_at_close():
    # Fault mended: between the hooks the bar's own equity entry is not valued
    # yet; the target sizes with the latest valued equity.
    ctx, bt = make(process_orders_on_close=True)
    run_bar(ctx, bt, Signal.Long())
    first = 1000.0 / 10.5
    assert sizes(bt.open_trades) == [first]
    assert bt.equity_list == [1000.0]
    run_bar(ctx, bt, Signal.EquityPct(0.5))
    # Sized with bar 0's equity (1000.0) at bar 1's close price (11.5).
    assert sizes(bt.closed_trades) == [first - (0.5 * 1000.0 / 11.5)]
    assert sizes(bt.open_trades) == [0.5 * 1000.0 / 11.5]


def test_quantities_round_with_the_book_scale():
    # Fault mended: with BTC_USD's price scale of 1.0 every quantity would round
    # to whole coins and a full-equity long on 1000 would never trade.
    ctx = Ctx(store_of([20000.3, 20000.3, 20000.3], [20000.4, 20000.6, 20000.6]), Sym.BTC_USD())
    bt = Backtest(ctx)
    run_bar(ctx, bt, Signal.Long())
    run_bar(ctx, bt)
    # Prices on BTC_USD's tick of 1.0; the quantity on micro-coins.
    [trade] = bt.open_trades
    assert trade.entry.price == 20000.0
    assert trade.size == 0.05 == bt.position_size
    assert bt.equity == 1000.0 + (20001.0 - 20000.0) * 0.05


# With a minimum quantity, a size rounds to micro-contracts: round(size x 10^6
# + 2^-52) / 10^6, halves away from zero.
@pytest.mark.parametrize(
    "size, min_qty, opened",
    [
        (2.4999999, 0.001, [2.5]),  # 2499999.9 micro-contracts round up
        (1.5, 0.001, [1.5]),  # a minimum without a price scale keeps the position a number
        (0.5, 1.0, []),  # below the minimum: dropped
        (1.0, 1.0, [1.0]),  # at the minimum
        (0.0000004, 0.0000001, []),  # rounds to zero micro-contracts
    ],
)
def test_order_sizes_against_the_minimum_quantity(size, min_qty, opened):
    ctx, bt = make(sym=sym_with(min_qty=min_qty))
    run_bar(ctx, bt, Signal.Size(size))
    run_bar(ctx, bt)
    assert sizes(bt.open_trades) == opened
    assert bt.position_size == sum(opened)


# The 2^-52 added before rounding is one ulp of a product between 1 and 2
# (several below 1, less than one above 2), so it shows on sizes of a few
# micro-contracts: a product one ulp below a half is lifted onto it and rounds
# away from zero, two ulps below stay below. It lifts toward +infinity, so for
# a sell it moves the half off itself and the size rounds toward zero.
@pytest.mark.parametrize(
    "size, opened",
    [
        (1.5e-06, [2e-06]),  # 1.5 micro-contracts: a half, away from zero
        (1.4999999999999998e-06, [2e-06]),  # 1.4999999999999998: nudged onto the half
        (1.4999999999999996e-06, [1e-06]),  # 1.4999999999999996: beyond the nudge's reach
        (4.999999999999999e-07, [1e-06]),  # just below the first half: one micro-contract, not none
        (-1.5e-06, [-1e-06]),  # -1.5 nudged to -1.4999999999999998: toward zero
        (-1.5000000000000002e-06, [-2e-06]),  # one ulp beyond -1.5: away from zero
        (-5e-07, []),  # -0.5 nudged above it: rounds to zero, no trade
    ],
)
def test_quantities_are_nudged_by_2_52_toward_plus_infinity_before_rounding(size, opened):
    ctx, bt = make(sym=sym_with(min_qty=1e-07))
    run_bar(ctx, bt, Signal.Size(size))
    run_bar(ctx, bt)
    assert sizes(bt.open_trades) == opened
    assert bt.position_size == sum(opened)


@pytest.mark.parametrize(
    "open_, close, min_tick, fill, valued",
    [
        (10.26, 10.26, 0.1, 10.3, 10.3),
        (10.26, NAN, 0.1, 10.3, 0.0),  # a bar without a close is valued at 0.0
        (10.26, 10.24, NAN, 10.26, 10.24),
    ],
)
def test_prices_on_the_tick(open_, close, min_tick, fill, valued):
    ctx = Ctx(store_of([10.0, open_], [10.0, close]), sym_with(min_tick=min_tick))
    bt = Backtest(ctx)
    run_bar(ctx, bt, Signal.Size(1))
    run_bar(ctx, bt)
    [trade] = bt.open_trades
    assert trade.entry.price == fill
    assert trade.pnl == (valued - fill) * 1.0


@pytest.mark.parametrize(
    "price, min_tick, fill",
    [
        # Halves go away from zero (not to even, as Python's round does).
        (0.25, 0.5, 0.5),
        (-0.25, 0.5, -0.5),
        (2.5, 1.0, 3.0),
        (-2.5, 1.0, -3.0),
        (3.5, 1.0, 4.0),
        # Just below a half stays below; a negative price rounding to zero keeps its sign.
        (0.49999999999999994, 1.0, 0.0),
        (4503599627370495.5, 1.0, 4503599627370496.0),
        (-0.3, 1.0, -0.0),
        # From 2^52 on every double is an integer; infinities pass.
        (9007199254740994.0, 1.0, 9007199254740994.0),
        (math.inf, 0.5, math.inf),
    ],
)
def test_prices_round_half_away_from_zero(price, min_tick, fill):
    ctx = Ctx(store_of([10.0, price], [10.0, price]), sym_with(min_tick=min_tick))
    bt = Backtest(ctx)
    run_bar(ctx, bt, Signal.Size(1))
    run_bar(ctx, bt)
    [trade] = bt.open_trades
    assert trade.entry.price == fill and math.copysign(1.0, trade.entry.price) == math.copysign(1.0, fill)


def test_orders_behind_a_failed_order_stay_queued(capfd):
    ctx, bt = make(debug=True)
    run_bar(ctx, bt, Signal.Size(1), Signal.Size(NAN), Signal.Size(2), Signal.Size(-0.5))
    assert ctx.next() == 1
    with internal_fault("Backtest::process_orders failed: InvalidTradeSize(NaN)"):
        bt.on_bar_open()
    assert sizes(bt.open_trades) == [1.0]
    bt.on_bar_close()
    run_bar(ctx, bt)
    # The two orders behind the failed one fill at the next processing, and
    # order ids go on counting.
    assert sizes(bt.open_trades) == [0.5, 2.0] and sizes(bt.closed_trades) == [0.5]
    assert [t.entry.fill_bar_index for t in bt.open_trades] == [1, 2]
    orders = [line.split(",")[0] for line in capfd.readouterr().err.splitlines() if line.startswith("Order")]
    assert orders == ["Order { id: 0", "Order { id: 1", "Order { id: 2", "Order { id: 3"]


# ---- drivers ----


def test_iteration():
    ctx, bt = make(3)
    assert len(bt) == 3
    assert iter(bt) is bt
    assert list(bt) == [0, 1, 2]
    assert len(bt.equity_list) == 3 == len(bt.net_equity_list)
    with pytest.raises(StopIteration) as info:
        next(bt)
    assert str(info.value) == "No more items"
    assert len(bt.equity_list) == 3


def test_shared_cursor():
    ctx, bt = make(3)
    bt.ctx.next()
    assert ctx.bar_index == 0 and ctx.is_initialized
    ctx.next()
    assert next(bt) == 2
    assert bt.ctx.bar_index == 2
    assert len(bt.ctx) == 3 and len(bt.ctx.ohlcv) == 3


def test_signal_list_stops_at_the_end_of_the_data():
    ctx, bt = make(2)
    bt.signal_list([None, Signal.Size(1), None])
    assert len(bt.equity_list) == 2 and ctx.bar_index == 1
    # The order of bar 1 waits for a next bar.
    assert bt.trades == []
    bt.signal_list((Signal.Size(1),))
    assert len(bt.equity_list) == 2


def test_signal_list_stops_at_the_end_of_the_list():
    ctx, bt = make(5)
    bt.signal_list([Signal.Size(1), None])
    assert ctx.bar_index == 1 and sizes(bt.open_trades) == [1.0]
    bt.signal_list([])
    assert ctx.bar_index == 1


@pytest.mark.parametrize(
    "stepped, signals, expected",
    [
        # Each key's signal is applied on the bar of that index.
        (0, {0: Signal.Size(1), 2: Signal.Size(-1)}, [(0, 1, 2, 3)]),
        # Keys of bars already passed are ignored; later keys still land on their bar.
        (2, {0: Signal.Size(1), 2: Signal.Size(-1), 3: Signal.Size(1)}, [(2, 3, 3, 4)]),
        # Keys beyond the last bar are ignored.
        (0, {1: Signal.Size(1), 5: Signal.Size(-1)}, []),
    ],
)
def test_signal_dict(stepped, signals, expected):
    ctx, bt = make(5)
    for _ in range(stepped):
        ctx.next()
    bt.signal_dict(signals)
    assert ctx.bar_index == 4
    assert len(bt.equity_list) == 5 - stepped
    events = [
        (t.entry.order_bar_index, t.entry.fill_bar_index, t.exit.order_bar_index, t.exit.fill_bar_index)
        for t in bt.closed_trades
    ]
    assert events == expected


def test_signal_dict_on_stepped_cursor_opens_on_the_keyed_bar():
    ctx, bt = make(4)
    ctx.next()
    ctx.next()
    bt.signal_dict({0: Signal.Size(1), 2: Signal.Size(-1)})
    [short] = bt.open_trades
    assert (short.size, short.entry.order_bar_index, short.entry.fill_bar_index) == (-1.0, 2, 3)


def test_signal_dict_ignores_keys_past_the_data():
    ctx, bt = make(3)
    bt.signal_dict({5: Signal.Hold()})
    assert len(bt.equity_list) == 3 and bt.trades == []


class Key:
    """A dict key that converts to a bar index through __index__."""

    def __init__(self, index, on_index=None):
        self.index, self.on_index, self.calls = index, on_index, 0

    def __index__(self):
        self.calls += 1
        if self.on_index:
            self.on_index()
        return self.index


def test_signal_dict_keys_of_other_types():
    # Of keys that convert to the same bar index the one later in the dict wins.
    ctx, bt = make(3)
    bt.signal_dict({0: Signal.Size(1), Key(0): Signal.Size(3), True: Signal.Size(-1)})
    assert sizes(bt.open_trades) == [2.0] and sizes(bt.closed_trades) == [1.0]
    # The dict is read from a snapshot once a key may run code; each key is
    # converted once.
    ctx, bt = make(4)
    signals = {0: Signal.Size(1)}
    key = Key(1, on_index=signals.clear)
    signals.update({key: Signal.Size(1), 2: Signal.Size(1)})
    bt.signal_dict(signals)
    assert key.calls == 1 and signals == {}
    assert sizes(bt.open_trades) == [1.0, 1.0, 1.0]


@pytest.mark.parametrize(
    "target, bars_run, last",
    [
        (CtxSkip.bars(2), 2, 5),
        (CtxSkip.bar_index(1), 0, 3),
        (CtxSkip.bar_index(3), 0, 3),
        (CtxSkip.bars(100), 6, 9),
        (CtxSkip.bars(2**64 - 1), 6, 9),
        (CtxSkip.end(), 6, 9),
    ],
)
def test_skip_from_a_stepped_cursor(target, bars_run, last):
    ctx, bt = make(10)
    for _ in range(4):
        next(bt)
    assert ctx.bar_index == 3
    bt.skip(target)
    assert len(bt.equity_list) == 4 + bars_run and ctx.bar_index == last


def test_skip_on_a_fresh_cursor_runs_from_bar_zero():
    ctx, bt = make(10)
    bt.skip(CtxSkip.end())
    assert len(bt.equity_list) == 10
    ctx2, bt2 = make(10)
    bt2.skip(CtxSkip.bar_index(0))
    assert len(bt2.equity_list) == 1 and ctx2.bar_index == 0


def test_skip_to_open_time():
    import datetime as dt

    t0 = dt.datetime(2024, 1, 1, tzinfo=dt.timezone.utc)
    bars = [
        OhlcvBar(
            open_time=t0 + dt.timedelta(hours=i),
            close_time=t0 + dt.timedelta(hours=i + 1),
            open=10.0,
            high=10.0,
            low=10.0,
            close=10.0,
            volume=1.0,
        )
        for i in range(6)
    ]
    ctx = Ctx(Ohlcv.from_bars(bars))
    bt = Backtest(ctx)
    bt.skip(CtxSkip.open_time_eq(t0 + dt.timedelta(hours=2)))
    assert ctx.bar_index == 2 and len(bt.equity_list) == 3
    bt.skip(CtxSkip.open_time_geq(t0 + dt.timedelta(minutes=200)))
    assert ctx.bar_index == 4
    bt.skip(CtxSkip.open_time_eq(t0 + dt.timedelta(minutes=1)))  # no such bar: the last
    assert ctx.bar_index == 5 and len(bt.equity_list) == 6


def test_skip_fills_pending_orders():
    ctx, bt = make(5, process_orders_on_close=True)
    next(bt)
    bt.signal(Signal.Size(1))
    bt.skip(CtxSkip.bars(1))
    [trade] = bt.open_trades
    assert (trade.entry.price, trade.entry.fill_bar_index) == (11.5, 1)


# ---- getters ----


def test_new_backtest():
    ctx, bt = make(3)
    assert (bt.initial_capital, bt.process_orders_on_close) == (1000.0, False)
    assert (bt.equity, bt.net_equity, bt.position_size, bt.open_profit, bt.net_profit) == (
        1000.0,
        1000.0,
        0.0,
        0.0,
        0.0,
    )
    assert bt.equity_list == [] == bt.net_equity_list == bt.returns_list == bt.pnl_list == bt.trades
    for name in [
        "win_rate",
        "profit_factor",
        "avg_trade",
        "avg_winning_trade",
        "avg_losing_trade",
        "avg_win_loss_ratio",
    ]:
        assert math.isnan(getattr(bt, name)), name
    assert math.isnan(bt.sharpe_ratio(0.0)) and math.isnan(bt.sortino_ratio(0.0))
    assert (bt.net_profit_pct, bt.gross_profit_pct, bt.gross_loss_pct) == (0.0, 0.0, 0.0)


def test_figures_of_four_round_trips():
    # Round trips of one bar each on opens rising by 1.0 per bar:
    # long 1 (+1), long 2 (+2), short 1 (-1), long 3 (+3).
    ctx, bt = make(9, initial_capital=100.0)
    bt.signal_dict(
        {
            0: Signal.Size(1),
            1: Signal.Size(-1),
            2: Signal.Size(2),
            3: Signal.Size(-2),
            4: Signal.Size(-1),
            5: Signal.Size(1),
            6: Signal.Size(3),
            7: Signal.Size(-3),
        }
    )
    assert bt.pnl_list == [1.0, 2.0, -1.0, 3.0]
    assert (bt.net_profit, bt.gross_profit, bt.gross_loss) == (5.0, 6.0, 1.0)
    assert (bt.win_rate, bt.profit_factor, bt.avg_trade) == (0.75, 6.0, 1.25)
    assert (bt.avg_winning_trade, bt.avg_losing_trade, bt.avg_win_loss_ratio) == (2.0, 1.0, 2.0)
    assert (bt.net_profit_pct, bt.gross_profit_pct, bt.gross_loss_pct) == (0.05, 0.06, 0.01)
    assert (bt.equity, bt.net_equity, bt.position_size, bt.open_profit) == (105.0, 105.0, 0.0, 0.0)
    # Net equity moves at each close (bars 2, 4, 6 and 8); equity also with
    # the open trade, valued at each close price (open + 0.5).
    assert bt.net_equity_list == [100.0, 100.0, 101.0, 101.0, 103.0, 103.0, 102.0, 102.0, 105.0]
    assert bt.equity_list == [100.0, 100.5, 101.0, 102.0, 103.0, 102.5, 102.0, 103.5, 105.0]
    # The module's metric functions agree with the getters.
    assert bt.win_rate == vuzad_core.win_rate(3, 4)
    assert bt.profit_factor == vuzad_core.profit_factor(bt.gross_profit, bt.gross_loss)
    assert bt.avg_trade == vuzad_core.avg_trade(bt.net_profit, 4)


def test_returns_and_ratios():
    # Fills at the close of bar 0 and valuation at each close: 100, 110, 99.
    ctx = Ctx(store_of([50.0, 50.0, 50.0], [50.0, 60.0, 49.0]))
    bt = Backtest(ctx, initial_capital=100.0, process_orders_on_close=True)
    bt.signal_list([Signal.Size(1), None, None])
    assert bt.equity_list == [100.0, 110.0, 99.0]
    assert bt.returns_list == [0.1, -0.1]
    assert bt.sharpe_ratio(0.0) == 0.0
    assert bt.sharpe_ratio(0.1) == -1.0  # (0 - 0.1) / 0.1
    # One negative return: no downside variance.
    assert math.isnan(bt.sortino_ratio(0.0))


def test_ratios_on_hand_computed_returns():
    # Equity 100, 110, 99, 99 (returns 0.1, -0.1, 0.0) with a close at bar 2.
    ctx = Ctx(store_of([50.0] * 4, [50.0, 60.0, 49.0, 10.0]))
    bt = Backtest(ctx, initial_capital=100.0, process_orders_on_close=True)
    bt.signal_list([Signal.Size(1), None, Signal.Size(-1), None])
    assert bt.equity_list == [100.0, 110.0, 99.0, 99.0]
    r = [0.1, -0.1, 0.0]
    assert bt.returns_list == r
    mean = (0.1 + -0.1 + 0.0) / 3
    std = math.sqrt(((0.1 - mean) ** 2 + (-0.1 - mean) ** 2 + (0.0 - mean) ** 2) / 3)
    assert bt.sharpe_ratio(0.01) == (mean - 0.01) / std
    # Equity 100, 110, 104, 101.3: two negative returns with a spread.
    ctx = Ctx(store_of([50.0] * 4, [50.0, 60.0, 54.0, 51.3]))
    bt = Backtest(ctx, initial_capital=100.0, process_orders_on_close=True)
    bt.signal_list([Signal.Size(1), None, None, None])
    r = bt.returns_list
    neg = [x for x in r if x < 0]
    assert len(neg) == 2
    m = sum(neg) / 2
    downside = math.sqrt(((neg[0] - m) ** 2 + (neg[1] - m) ** 2) / 2)
    assert bt.sortino_ratio(0.0) == (sum(r) / 3) / downside


def test_unvalued_bar_makes_ratios_nan():
    ctx, bt = make(3, process_orders_on_close=True)
    next(bt)
    bt.on_bar_close()
    next(bt)  # valued only by a close hook that never comes
    assert bt.equity_list[0] == 1000.0 and math.isnan(bt.equity_list[1])
    assert math.isnan(bt.returns_list[0])
    assert math.isnan(bt.sharpe_ratio(0.0)) and math.isnan(bt.sortino_ratio(0.0))


def test_zero_capital_is_accepted():
    ctx, bt = make(3, initial_capital=0.0)
    assert math.isnan(bt.net_profit_pct)
    bt.signal_list([Signal.Long(), None, None])  # no equity: nothing placed
    assert bt.trades == []


# ---- errors ----


def test_constructor():
    assert Backtest.__text_signature__ == "(ctx, initial_capital=1000.0, process_orders_on_close=False, debug=False)"
    assert Backtest.__doc__ == ""
    ctx = Ctx(ramp_store(2))
    bt = Backtest(ctx, 50.0, True, True)
    assert (bt.initial_capital, bt.process_orders_on_close) == (50.0, True)


@pytest.mark.parametrize(
    "args, message",
    [
        ((5,), "argument 'ctx': 'int' object cannot be converted to 'Ctx'"),
        ((None,), "argument 'ctx': 'NoneType' object cannot be converted to 'Ctx'"),
        (("ctx", "x"), "argument 'initial_capital': must be real number, not str"),
        (("ctx", 1.0, "x"), "argument 'process_orders_on_close': 'str' object cannot be converted to 'bool'"),
        (("ctx", 1.0, False, 1), "argument 'debug': 'int' object cannot be converted to 'bool'"),
    ],
)
def test_constructor_errors(args, message):
    ctx = Ctx(ramp_store(2))
    args = tuple(ctx if a == "ctx" else a for a in args)
    with pytest.raises(TypeError) as info:
        Backtest(*args)
    assert str(info.value) == message


@pytest.mark.parametrize(
    "method, arg, error, message",
    [
        ("signal", 3, TypeError, "argument 'signal': 'int' object cannot be converted to 'Signal'"),
        ("signal_list", "abc", TypeError, "argument 'signals': a str cannot be converted to a sequence of values"),
        (
            "signal_list",
            [None, Signal.Size(1), 1],
            TypeError,
            "argument 'signals': 'int' object cannot be converted to 'Signal'",
        ),
        ("signal_list", 5, TypeError, "argument 'signals': 'int' object cannot be converted to 'Sequence'"),
        ("signal_dict", [Signal.Hold()], TypeError, "argument 'signals': 'list' object cannot be converted to 'dict'"),
        (
            "signal_dict",
            {"a": Signal.Hold()},
            TypeError,
            "argument 'signals': 'str' object cannot be interpreted as an integer",
        ),
        (
            "signal_dict",
            {0: Signal.Hold(), 1: 3},
            TypeError,
            "argument 'signals': 'int' object cannot be converted to 'Signal'",
        ),
        (
            "signal_dict",
            {0: Signal.Size(1), -1: Signal.Hold()},
            OverflowError,
            "can't convert negative int to unsigned",
        ),
        ("signal_dict", {2**64: Signal.Hold()}, OverflowError, None),
        ("skip", 3, TypeError, "argument 'skip': 'int' object cannot be converted to 'CtxSkip'"),
        ("sharpe_ratio", "x", TypeError, "argument 'rfr': must be real number, not str"),
        ("sortino_ratio", None, TypeError, "argument 'rfr': must be real number, not NoneType"),
    ],
)
def test_argument_errors_change_nothing(method, arg, error, message):
    ctx, bt = make(3)
    with pytest.raises(error) as info:
        getattr(bt, method)(arg)
    if message is not None:
        assert str(info.value) == message
    assert not ctx.is_initialized and bt.equity_list == [] and bt.trades == []


def test_method_signatures():
    expected = {
        "on_bar_open": "($self)",
        "on_bar_close": "($self)",
        "signal": "($self, signal)",
        "signal_list": "($self, signals)",
        "signal_dict": "($self, signals)",
        "skip": "($self, skip)",
        "sharpe_ratio": "($self, rfr)",
        "sortino_ratio": "($self, rfr)",
    }
    for name, sig in expected.items():
        method = getattr(Backtest, name)
        assert method.__text_signature__ == sig, name
    assert Trade.to_dict.__text_signature__ == "($self)" == TradeEvent.to_dict.__text_signature__
    assert Signal.Hold.__text_signature__ == "()"
    assert Backtest.net_equity.__doc__ == "`initial_capital + net_profit`"
    assert Trade.size.__doc__ == (
        "the direction and the number of contracts traded in the closed trade. "
        "If the value is > 0, the market position was long."
    )
    assert Backtest.equity.__doc__ is None and Trade.pnl.__doc__ is None
    with pytest.raises(AttributeError):
        Backtest(Ctx()).equity = 1.0


def test_trade_error_in_a_driver_keeps_the_backtest_usable():
    ctx, bt = make(6)
    with internal_fault("Backtest::process_orders failed: InvalidTradeSize(NaN)"):
        bt.signal_list([Signal.Size(1), Signal.Size(NAN), Signal.Size(1), Signal.Size(1)])
    # The driver stopped in bar 2's open hook: the NaN order left the queue,
    # nothing was valued, and what came before stands.
    assert ctx.bar_index == 2
    assert len(bt.equity_list) == 3 and math.isnan(bt.equity_list[2])
    assert sizes(bt.open_trades) == [1.0] and bt.position_size == 1.0
    bt.on_bar_close()
    bt.signal(Signal.Size(1))
    assert next(bt) == 3
    assert sizes(bt.open_trades) == [1.0, 1.0]
    assert bt.equity_list[3] == 1000.0 + (13.5 - 11.0) + (13.5 - 13.0)


def test_nan_order_without_open_trades():
    # Nothing open and no minimum: the NaN order reaches the opening step.
    ctx, bt = make(4)
    with internal_fault("Backtest::process_orders failed: InvalidTradeSize(NaN)"):
        bt.signal_list([Signal.Size(NAN), None])
    # With a minimum quantity the NaN remainder is dropped.
    ctx, bt = make(4, sym=sym_with(min_qty=0.001))
    bt.signal_list([Signal.Size(NAN), None])
    assert bt.trades == [] and bt.equity_list == [1000.0, 1000.0]


def test_missing_bar_is_a_fault():
    bt = Backtest(Ctx())
    with internal_fault("Backtest::update_prices: no bar at bar index 0"):
        bt.on_bar_open()
    with internal_fault("Backtest::update_prices: no bar at bar index 0"):
        bt.on_bar_close()
    assert bt.equity_list == [] and bt.net_equity_list == []
    assert list(bt) == []
    bt.signal_list([Signal.Size(1)])
    bt.skip(CtxSkip.end())
    assert bt.equity_list == []


def test_store_shrinking_behind_the_cursor():
    store = ramp_store(3)
    ctx = Ctx(store)
    bt = Backtest(ctx)
    bt.skip(CtxSkip.end())
    store.clear()
    with internal_fault("Backtest::update_prices: no bar at bar index 2"):
        bt.on_bar_close()
    assert len(bt.equity_list) == 3


def test_backtest_is_thread_bound():
    ctx, bt = make(3)
    fault = run_in_thread(lambda: bt.equity)
    assert (type(fault).__name__, str(fault)) == (
        "InternalFault",
        "vuzad_core::backtest_py::PyBacktest is unsendable, but sent to another thread",
    )


# ---- an end-to-end run against a plain replay ----


def crossover_signals(closes, fast, slow):
    """Long when the fast simple average crosses above the slow one, short when
    it crosses below; None elsewhere."""

    def sma(i, n):
        return sum(closes[i - n + 1 : i + 1]) / n

    signals = [None] * len(closes)
    for i in range(slow, len(closes)):
        before = sma(i - 1, fast) - sma(i - 1, slow)
        now = sma(i, fast) - sma(i, slow)
        if before <= 0.0 < now:
            signals[i] = 1.0
        elif before >= 0.0 > now:
            signals[i] = -1.0
    return signals


def round_half_away(x):
    a = abs(x)
    r = float(math.floor(a))
    if a - r >= 0.5:
        r += 1.0
    return math.copysign(r, x)


class Replay:
    """The trading rules, replayed in plain Python for full-equity targets."""

    def __init__(self, opens, closes, min_tick, min_qty, capital, on_close):
        self.opens, self.closes = opens, closes
        self.min_tick, self.min_qty, self.capital, self.on_close = min_tick, min_qty, capital, on_close
        self.open_trades, self.closed = [], []
        self.equity, self.net_equity = [], []
        self.net_profit, self.position, self.last_pct = 0.0, 0.0, 0.0
        self.queue = []
        self.valued = None

    def tick(self, v):
        if math.isnan(v):
            return 0.0
        return v if math.isnan(self.min_tick) else round_half_away(v / self.min_tick) * self.min_tick

    def contracts(self, size):
        return size if math.isnan(self.min_qty) else round_half_away(size * 1e6 + 2.220446049250313e-16) / 1e6

    def event(self, tag, i, price):
        order_bar = i if self.on_close else max(i - 1, 0)
        return {"id": tag, "order_bar_index": order_bar, "fill_bar_index": i, "price": price, "comment": None}

    def process(self, i, fill, current):
        for size, tag in self.queue:
            s = size
            k = 0
            while s != 0.0 and k < len(self.open_trades):
                t = self.open_trades[k]
                if math.copysign(1.0, t["size"]) == math.copysign(1.0, s):
                    k += 1
                    continue
                if abs(s) >= abs(t["size"]):
                    self.open_trades.pop(k)
                    s = s + t["size"]
                    self.close(t, tag, i, fill)
                else:
                    remaining = t["size"] + s
                    t["size"] = remaining
                    part = dict(t, size=math.copysign(abs(s), remaining))
                    self.close(part, tag, i, fill)
                    s = 0.0
            if s != 0.0 and (math.isnan(self.min_qty) or abs(s) >= self.min_qty):
                self.open_trades.append({"size": s, "pnl": NAN, "entry": self.event(tag, i, fill), "exit": None})
                self.position = self.contracts(self.position + s)
        self.queue = []
        profit = 0.0
        for t in self.open_trades:
            t["pnl"] = (current - t["entry"]["price"]) * t["size"]
            profit += t["pnl"]
        self.equity[-1] = (self.capital + self.net_profit) + profit
        self.net_equity[-1] = self.capital + self.net_profit
        self.valued = len(self.equity) - 1

    def close(self, t, tag, i, fill):
        t = dict(t, pnl=(fill - t["entry"]["price"]) * t["size"], exit=self.event(tag, i, fill))
        self.net_profit += t["pnl"]
        self.position = self.contracts(self.position - t["size"])
        self.closed.append(t)

    def target(self, i, pct, current):
        equity = self.capital if self.valued is None else self.equity[self.valued]
        if not equity > 0.0 or abs(pct - self.last_pct) < 0.00001:
            return
        self.last_pct = pct
        size = self.contracts(math.copysign(1.0, pct) * (abs(pct) * equity / current) - self.position)
        if size != 0.0:
            self.queue.append((self.contracts(size), str(i)))

    def run(self, targets):
        for i, pct in enumerate(targets):
            current = self.tick(self.closes[i])
            fill = self.tick(self.closes[i] if self.on_close else self.opens[i])
            self.equity.append(NAN)
            self.net_equity.append(NAN)
            if not self.on_close:
                self.process(i, fill, current)
            if pct is not None:
                self.target(i, pct, current)
            if self.on_close:
                self.process(i, fill, current)
        return self


def walk(n, seed):
    """Opens and closes of a random walk without gaps (prices stay well above 0)."""
    opens, _, _, closes, _ = columns(random_walk(seed, count=n, gap_rate=0.0, flat_rate=0.0))
    assert min(opens + closes) > 1.0
    return opens, closes


def test_a_reversal_worked_by_hand_and_replayed():
    # Capital 1000, orders fill at the next open. Bar 0 (close 10): equity
    # 1000, the long target buys 1000 / 10 = 100. Bar 1: filled at the open
    # 10; close 20, equity 1000 + 100 × 10 = 2000. Bar 2: close 25, equity
    # 2500; the short target is −2500 / 25 = −100, an order of −200 from
    # +100. Bar 3: at the open 25 the order closes the long (pnl 100 × 15 =
    # 1500) and opens a short of 100; close 20: net equity 2500, equity 2500
    # + 5 × 100 = 3000. Bar 4: close 16, equity 2500 + 9 × 100 = 3400.
    opens, closes = [10.0, 10.0, 20.0, 25.0, 20.0], [10.0, 20.0, 25.0, 20.0, 16.0]
    targets = [1.0, None, -1.0, None, None]

    def event(tag, order_bar, fill_bar, price):
        return {"id": tag, "order_bar_index": order_bar, "fill_bar_index": fill_bar, "price": price, "comment": None}

    long_entry, short_entry = event("0", 0, 1, 10.0), event("2", 2, 3, 25.0)
    closed = [{"size": 100.0, "pnl": 1500.0, "entry": long_entry, "exit": short_entry}]
    open_trades = [{"size": -100.0, "pnl": 900.0, "entry": short_entry, "exit": None}]
    equity, net_equity = [1000.0, 2000.0, 2500.0, 3000.0, 3400.0], [1000.0, 1000.0, 1000.0, 2500.0, 2500.0]

    replay = Replay(opens, closes, NAN, NAN, 1000.0, False).run(targets)
    assert (replay.closed, replay.open_trades) == (closed, open_trades)
    assert (replay.equity, replay.net_equity, replay.net_profit, replay.position) == (
        equity,
        net_equity,
        1500.0,
        -100.0,
    )
    bt = Backtest(Ctx(store_of(opens, closes), sym_with()), initial_capital=1000.0)
    bt.signal_list([None if t is None else Signal.EquityPct(t) for t in targets])
    assert [t.to_dict() for t in bt.closed_trades] == closed
    assert [t.to_dict() for t in bt.open_trades] == open_trades
    assert (bt.equity_list, bt.net_equity_list, bt.net_profit, bt.position_size) == (equity, net_equity, 1500.0, -100.0)


def assert_matches_replay(bt, opens, closes, targets, min_tick, min_qty, on_close):
    replay = Replay(opens, closes, min_tick, min_qty, bt.initial_capital, on_close).run(targets)
    assert len(replay.closed) >= 6
    assert [t.to_dict() for t in bt.closed_trades] == replay.closed
    assert [t.to_dict() for t in bt.open_trades] == replay.open_trades
    assert bt.equity_list == replay.equity and bt.net_equity_list == replay.net_equity
    assert bt.net_profit == replay.net_profit and bt.position_size == replay.position
    wins = [t["pnl"] for t in replay.closed if t["pnl"] > 0]
    assert bt.win_rate == len(wins) / len(replay.closed)
    # Added in trade order, as the engine does: not sum(), which compensates
    # rounding since Python 3.12.
    gross_profit = 0.0
    for pnl in wins:
        gross_profit += pnl
    assert bt.gross_profit == gross_profit


@pytest.mark.parametrize("on_close", [False, True])
@pytest.mark.parametrize("min_tick, min_qty", [(NAN, NAN), (0.01, 0.001)])
def test_crossover_strategy_matches_a_plain_replay(on_close, min_tick, min_qty):
    opens, closes = walk(400, seed=11)
    targets = crossover_signals(closes, 5, 20)
    assert sum(t is not None for t in targets) >= 8
    ctx = Ctx(store_of(opens, closes), sym_with(min_tick, min_qty))
    bt = Backtest(ctx, initial_capital=1000.0, process_orders_on_close=on_close)
    bt.signal_list([None if t is None else Signal.EquityPct(t) for t in targets])
    assert_matches_replay(bt, opens, closes, targets, min_tick, min_qty, on_close)


@pytest.mark.parametrize("on_close", [False, True])
def test_crossover_of_library_averages_driven_by_hand(on_close):
    opens, closes = walk(300, seed=5)
    ctx = Ctx(store_of(opens, closes), sym_with(0.01, 0.001))
    bt = Backtest(ctx, process_orders_on_close=on_close)
    # The averages and the backtest share the cursor: one step moves them all.
    fast, slow = _lib.Incr_fn_sma_37499f(ctx), _lib.Incr_fn_sma_37499f(ctx)
    targets = []
    before = NAN
    while ctx.next() is not None:
        bt.on_bar_open()
        close = ctx.bar.close
        now = fast.next(close, 5) - slow.next(close, 20)
        target = 1.0 if before <= 0.0 < now else -1.0 if before >= 0.0 > now else None
        if target is not None:
            bt.signal(Signal.EquityPct(target))
        targets.append(target)
        before = now
        bt.on_bar_close()
    assert len(targets) == 300 and sum(t is not None for t in targets) >= 8
    assert_matches_replay(bt, opens, closes, targets, 0.01, 0.001, on_close)
