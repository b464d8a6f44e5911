"""The Pine Script export of `Backtest.to_pine`: the script text, the trade
records with the open times of their order bars, and the faults of the bar
lookup."""

import datetime as dt
import re

import pytest

from vuzad_core import Backtest, Ctx, Ohlcv, OhlcvBar, Signal
from conftest import internal_fault, ramp_bars, utc

T0 = utc(2024, 1, 1)
DAY_MS = 86_400_000
T0_MS = 1_704_067_200_000  # 2024-01-01T00:00:00Z
GENERATED = re.compile(r"// Generated at (\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)(\.\d{3}|\.\d{6}|\.\d{9})?Z")


def dated_bars(n):
    """Daily bars from T0 opening at 10 + index and closing at 10.5 + index."""
    return ramp_bars(n, T0)


def run(bars, signals, **kwargs):
    store = Ohlcv.from_bars(bars)
    bt = Backtest(Ctx(store), **kwargs)
    bt.signal_list(signals)
    return store, bt


def items(text):
    """The record list inside line 13."""
    line = text.split("\n")[12]
    assert line.startswith("trades = array.from<Trade>(") and line.endswith(")")
    return line[len("trades = array.from<Trade>(") : -1]


def record(n, entry, exit, size):
    return f'Trade.new(id="{n}", entry_open_time_ms={entry}, exit_open_time_ms={exit}, size={size})'


# Long 2 placed on bar 0 and sold on bar 1 (closed); short 1 placed on bar 2 (open).
EXPECTED = """\
//@version=5
strategy("Strategy export", overlay=true, initial_capital=1000, default_qty_type = strategy.percent_of_equity, \
default_qty_value = 100)
<line 3>
// by https://vuzad.dev - The technical analysis framework


type Trade
    string id
    int entry_open_time_ms
    int exit_open_time_ms
    float size
<8 blanks>
trades = array.from<Trade>(Trade.new(id="0", entry_open_time_ms=1704240000000, exit_open_time_ms=na, size=-1),\
Trade.new(id="1", entry_open_time_ms=1704067200000, exit_open_time_ms=1704153600000, size=2))
open_time_ms = time

for i = 0 to array.size(trades) - 1
    item = array.get(trades, i)
    qty = math.abs(item.size)

    if item.entry_open_time_ms == open_time_ms
        _dir = item.size > 0 ? strategy.long : strategy.short
        strategy.order(id=item.id, direction=_dir, qty=qty)

    if item.exit_open_time_ms == open_time_ms
        _dir = item.size > 0 ? strategy.short : strategy.long
        strategy.order(id=item.id, direction=_dir, qty=qty)
<4 blanks>""".replace("<8 blanks>", " " * 8).replace("<4 blanks>", " " * 4)


def test_the_script_text():
    _, bt = run(dated_bars(5), [Signal.Size(2), Signal.Size(-2), Signal.Size(-1), None, None])
    before = dt.datetime.now(dt.timezone.utc).replace(microsecond=0)
    text = bt.to_pine()
    after = dt.datetime.now(dt.timezone.utc)
    lines = text.split("\n")
    assert len(lines) == 27
    assert "\n".join(lines[:2] + ["<line 3>"] + lines[3:]) == EXPECTED
    # Line 3: the current UTC time, with a fraction of 3, 6 or 9 digits or none.
    match = GENERATED.fullmatch(lines[2])
    assert match, lines[2]
    generated = dt.datetime.strptime(match.group(1), "%Y-%m-%dT%H:%M:%S").replace(tzinfo=dt.timezone.utc)
    assert before <= generated <= after
    # The shortest exact fraction: never three trailing zeros.
    assert match.group(2) is None or not match.group(2).endswith("000")


def test_text_ends_with_four_blanks_and_no_line_break():
    _, bt = run(dated_bars(2), [])
    text = bt.to_pine()
    assert text.endswith("\n    ") and not text.endswith("\n")
    assert text.split("\n")[11] == " " * 8


def test_two_exports_differ_only_in_line_3():
    _, bt = run(dated_bars(4), [Signal.Size(1), Signal.Size(-1), Signal.Size(3), None])
    first, second = bt.to_pine().split("\n"), bt.to_pine().split("\n")
    del first[2], second[2]
    assert first == second


def test_no_trades():
    _, bt = run(dated_bars(3), [None, None, None])
    assert bt.to_pine().split("\n")[12] == "trades = array.from<Trade>()"
    # Bars without times are never looked up when there is nothing to export.
    _, bt = run([OhlcvBar(open=1.0, high=1.0, low=1.0, close=1.0, volume=1.0)], [None])
    assert items(bt.to_pine()) == ""


@pytest.mark.parametrize("on_close", [False, True])
def test_open_trade_names_the_bar_its_order_was_placed_on(on_close):
    # Filled at bar 1's open or at bar 0's close: the order was placed on bar 0 either way.
    _, bt = run(dated_bars(3), [Signal.Size(2), None], process_orders_on_close=on_close)
    assert [t.entry.fill_bar_index for t in bt.open_trades] == [0 if on_close else 1]
    assert items(bt.to_pine()) == 'Trade.new(id="0", entry_open_time_ms=1704067200000, exit_open_time_ms=na, size=2)'


def test_open_trades_are_numbered_first():
    # A long 3 partly sold: the open rest (size 2) and the closed part (size 1)
    # share the entry; the closed trade comes second although it closed first.
    _, bt = run(dated_bars(4), [Signal.Size(3), Signal.Size(-1), None, None])
    assert [t.size for t in bt.open_trades] == [2.0] and [t.size for t in bt.closed_trades] == [1.0]
    assert items(bt.to_pine()) == ",".join([record(0, T0_MS, "na", 2), record(1, T0_MS, T0_MS + DAY_MS, 1)])


def test_several_open_and_closed_trades_in_their_orders():
    signals = [
        Signal.Size(1),
        Signal.Size(-1),
        Signal.Size(-1),
        Signal.Size(1),  # two closed, in closing order
        Signal.Size(0.5),
        Signal.Size(-0.25),
        Signal.Size(-0.75),
        None,
    ]
    _, bt = run(dated_bars(8), signals)
    at = [T0_MS + i * DAY_MS for i in range(8)]
    assert [t.size for t in bt.open_trades] == [-0.5]
    assert items(bt.to_pine()) == ",".join(
        [
            record(0, at[6], "na", -0.5),
            record(1, at[0], at[1], 1),
            record(2, at[2], at[3], -1),
            record(3, at[4], at[5], 0.25),
            record(4, at[4], at[6], 0.25),
        ]
    )


@pytest.mark.parametrize(
    "capital, text",
    [
        (1000.0, "1000"),
        (2500.25, "2500.25"),
        (1500.5, "1500.5"),
        (0.1, "0.1"),
        (1e22, "10000000000000000000000"),
        (-5.0, "-5"),
    ],
)
def test_capital_in_shortest_plain_decimals(capital, text):
    _, bt = run(dated_bars(1), [], initial_capital=capital)
    assert f"overlay=true, initial_capital={text}, default_qty_type" in bt.to_pine().split("\n")[1]


@pytest.mark.parametrize(
    "open_time, millis",
    [
        (T0 + dt.timedelta(microseconds=1500), T0_MS + 1),  # sub-millisecond part dropped
        (utc(1969, 12, 31, 23, 59, 59, 999500), -1),  # rounded down before 1970 too
        (utc(1970, 1, 1), 0),
        (utc(1, 1, 1), -62_135_596_800_000),
    ],
)
def test_order_times_in_whole_milliseconds(open_time, millis):
    bar = OhlcvBar(open_time=open_time, close_time=None, open=1.0, high=1.0, low=1.0, close=1.0, volume=1.0)
    _, bt = run([bar, bar], [Signal.Size(-0.5), None])
    assert items(bt.to_pine()) == record(0, millis, "na", -0.5)


def test_missing_bar_is_a_fault():
    store, bt = run(dated_bars(4), [Signal.Size(1), Signal.Size(-1), Signal.Size(1), None])
    # The store shrinks behind the backtest: bar 2, where the open trade's
    # order was placed, is gone.
    store.pop()
    store.pop()
    with internal_fault("Backtest::pine_trade_line: no bar at bar index 2"):
        bt.to_pine()
    store.clear()
    with internal_fault("Backtest::pine_trade_line: no bar at bar index 2"):
        bt.to_pine()
    # Nothing changed, and the export works again once the bars are back.
    assert len(bt.trades) == 2 and bt.net_profit == 1.0
    store.push_many(dated_bars(4))
    assert items(bt.to_pine()).count("Trade.new(") == 2


def test_bar_without_open_time_is_a_fault():
    bars = ramp_bars(3)
    _, bt = run(bars, [Signal.Size(1), None, None])
    with internal_fault("Backtest::pine_trade_line: the bar at bar index 0 has no open time"):
        bt.to_pine()
    # The exit's bar lacks its time: the entry's bar is read first and passes.
    bars = dated_bars(1) + bars[1:]
    _, bt = run(bars, [Signal.Size(1), Signal.Size(-1), None])
    with internal_fault("Backtest::pine_trade_line: the bar at bar index 1 has no open time"):
        bt.to_pine()


def test_to_pine_member():
    assert Backtest.to_pine.__text_signature__ == "($self)"
    assert Backtest.to_pine.__doc__ is None
