"""The console summary of `Backtest.display`: the summary table, the key-figure
table with its colours and console width, the net-equity chart, and how the
report meets the process's standard output."""

import os
import re
import subprocess
import sys
import unicodedata

import pytest

import vuzad_core
from vuzad_core import Backtest, Ctx, Signal, Sym
from conftest import ramp_store

STYLE_VARIABLES = ("NO_COLOR", "CLICOLOR", "CLICOLOR_FORCE", "COLORTERM", "TERM")
ESCAPE = re.compile(r"\x1b\[[0-9;]*m")
BRAILLE_ROW = re.compile(r"^ *(\S+)? │[\u2800-\u28ff]{60}│$")
GREEN, RED, WHITE = "32", "31", "37"

L, S = Signal.Size(1), Signal.Size(-1)


@pytest.fixture(autouse=True)
def plain_console(monkeypatch):
    """No styling variables and a known width, whatever the caller's shell has."""
    for name in STYLE_VARIABLES:
        monkeypatch.delenv(name, raising=False)
    monkeypatch.setenv("COLUMNS", "200")


def usd():
    sym = Sym()
    sym.currency = "USD"
    return sym


def ramp_backtest(signals, n=None, sym=None, **kwargs):
    """A backtest over bars opening at 10 + index and closing at 10.5 + index,
    run through `signals` (one element per bar)."""
    bt = Backtest(Ctx(ramp_store(len(signals) if n is None else n), sym), **kwargs)
    bt.signal_list(signals)
    return bt


def report(capfd, bt):
    """The printed report split into its three parts: the summary table, the
    key-figure table and the chart, each a list of lines."""
    capfd.readouterr()
    bt.display()
    out = capfd.readouterr().out
    assert out.endswith("\n")
    lines = out[:-1].split("\n")
    start = next(i for i, line in enumerate(lines) if line.startswith("┌"))
    end = next(i for i in range(start, len(lines)) if lines[i].startswith("└"))
    return lines[:start], lines[start : end + 1], lines[end + 1 :]


def summary_values(summary):
    """Label -> the value cell's lines, from the rendered summary table."""
    values = {}
    label = None
    for line in summary:
        if not line.startswith("| "):
            continue
        cells = [c.strip() for c in line.strip("|").split("|")]
        if cells[0]:
            label = cells[0]
            values[label] = []
        values[label].append(cells[1])
    return values


def display_width(text):
    text = ESCAPE.sub("", text)
    return sum(0 if unicodedata.combining(c) else 2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in text)


def coloured_cells(key_table):
    """(colour code, text) of every bold coloured cell line of the key-figure table."""
    return re.findall(r"\x1b\[1;(\d+)m(.*?)\x1b\[0m", "\n".join(key_table))


# Long 2 filled at 11 and sold at 12 (+2.0), then short 1 filled at 13 and
# bought back at 14 (-1.0): equity 1000, 1001, 1002, 1001.5, 1001.
HAND_SIGNALS = [Signal.Size(2), Signal.Size(-2), Signal.Size(-1), Signal.Size(1), None]

HAND_SUMMARY = """\
+--------------------------+----------+
| Metric                   | Value    |
+=====================================+
| Net Profit               | 1.00 USD |
|                          | 0.10%    |
|--------------------------+----------|
| Gross Profit             | 2.00 USD |
|                          | 0.20%    |
|--------------------------+----------|
| Gross Loss               | 1.00 USD |
|                          | 0.10%    |
|--------------------------+----------|
| Sharpe Ratio             | 0.334    |
|--------------------------+----------|
| Sortino Ratio            | 2008.507 |
|--------------------------+----------|
| Profit Factor            | 2.000    |
|--------------------------+----------|
| Open P/L                 | 0.00 USD |
|--------------------------+----------|
| Total Closed Trades      | 2        |
|--------------------------+----------|
| Number Winning Trades    | 1        |
|--------------------------+----------|
| Number Losing Trades     | 1        |
|--------------------------+----------|
| % Profitable             | 50.00%   |
|--------------------------+----------|
| Avg Trade                | 0.50 USD |
|--------------------------+----------|
| Avg Winning Trade        | 2.00 USD |
|--------------------------+----------|
| Avg Losing Trade         | 1.00 USD |
|--------------------------+----------|
| Ratio Avg Win / Avg Loss | 2.00     |
+--------------------------+----------+"""


def test_summary_table_of_a_hand_computed_backtest(capfd):
    bt = ramp_backtest(HAND_SIGNALS, sym=usd())
    assert bt.equity_list == [1000.0, 1001.0, 1002.0, 1001.5, 1001.0]
    summary, key_table, _ = report(capfd, bt)
    assert "\n".join(summary) == HAND_SUMMARY
    assert coloured_cells(key_table) == []  # not a console: no styles
    assert [c.strip() for c in key_table[3].strip("│").split("┆")] == [
        "1.00 USD 0.10%",
        "2",
        "50.00%",
        "2.000",
        "0.50 USD",
    ]


def test_net_profit_is_money_over_percent(capfd):
    bt = ramp_backtest([Signal.Size(12.5), Signal.Size(-12.5), None], sym=usd())
    assert bt.net_profit == 12.5
    summary, key_table, _ = report(capfd, bt)
    assert summary_values(summary)["Net Profit"] == ["12.50 USD", "1.25%"]
    assert "12.50 USD 1.25%" in key_table[3]


@pytest.mark.parametrize(
    "signals, n",
    [
        ([], 3),  # no trade at all
        ([Signal.Size(2), None, None], 3),  # one trade, still open
    ],
)
def test_no_closed_trade_gives_nan(capfd, signals, n):
    summary, key_table, _ = report(capfd, ramp_backtest(signals, n=n, sym=usd()))
    values = summary_values(summary)
    assert values["Total Closed Trades"] == ["0"]
    assert values["% Profitable"] == ["NaN%"]
    assert values["Avg Trade"] == ["NaN USD"]
    assert values["Profit Factor"] == ["NaN"]
    assert values["Avg Winning Trade"] == values["Avg Losing Trade"] == ["NaN USD"]
    assert values["Ratio Avg Win / Avg Loss"] == ["NaN"]
    assert [c.strip() for c in key_table[3].strip("│").split("┆")][1:] == ["0", "NaN%", "NaN", "NaN USD"]


def test_open_profit_and_no_currency(capfd):
    # The default instrument has no currency; the open trade of 2 stands at
    # 12.5 after its fill at 11.
    summary, key_table, _ = report(capfd, ramp_backtest([Signal.Size(2), None, None]))
    values = summary_values(summary)
    assert values["Net Profit"] == ["0.00 ?", "0.00%"]
    assert values["Open P/L"] == ["3.00 ?"]
    assert values["Avg Trade"] == ["NaN ?"]
    assert "0.00 ? 0.00%" in key_table[3] and "NaN ?" in key_table[3]


@pytest.mark.parametrize(
    "signals, colours",
    [
        # net profit, closed count, win rate, profit factor, average trade
        ([L, S, None], [GREEN, WHITE, GREEN, WHITE, WHITE]),  # no loss: factor NaN
        ([S, L, None], [RED, WHITE, RED, RED, WHITE]),  # factor 0.0
        ([L, S, L, S, S, L, S, L, None], [WHITE] * 5),  # 2 wins of +1, 2 losses of -1
        ([None, None], [WHITE] * 5),  # nothing closed: NaN figures
    ],
)
def test_key_figure_colours_when_forced(capfd, monkeypatch, signals, colours):
    monkeypatch.setenv("CLICOLOR_FORCE", "1")
    summary, key_table, chart = report(capfd, ramp_backtest(signals, sym=usd()))
    cells = coloured_cells(key_table)
    assert [code for code, _ in cells] == colours
    for label in ("Net Profit", "Total Closed Trades", "% Profitable", "Profit Factor", "Avg Trade"):
        assert f"\x1b[1m{label}\x1b[0m" in key_table[1]
    # The summary table and the chart are never styled.
    assert not any("\x1b" in line for line in summary + chart)


@pytest.mark.parametrize("env", [{}, {"NO_COLOR": "1", "CLICOLOR_FORCE": "1"}, {"CLICOLOR_FORCE": "0"}])
def test_no_escape_codes_unless_forced(capfd, monkeypatch, env):
    for name, value in env.items():
        monkeypatch.setenv(name, value)
    capfd.readouterr()
    ramp_backtest(HAND_SIGNALS, sym=usd()).display()
    assert "\x1b" not in capfd.readouterr().out


KEY_LABELS = ["Net Profit", "Total Closed Trades", "% Profitable", "Profit Factor", "Avg Trade"]
HAND_KEY_FIGURES = ["1.00 USD 0.10%", "2", "50.00%", "2.000", "0.50 USD"]


def key_cells(key_table):
    """The content width of each column of the key-figure table (from its top
    border) and the lines of each cell of its two rows, unstyled and without
    their padding."""
    widths = [len(segment) - 2 for segment in key_table[0][1:-1].split("┬")]
    separator = next(i for i, line in enumerate(key_table) if line.startswith("├"))

    def row(lines):
        cells = [[] for _ in widths]
        for line in lines:
            for column, cell in enumerate(ESCAPE.sub("", line)[1:-1].split("┆")):
                cells[column].append(cell[1:-1].rstrip())
        for cell in cells:  # a cell shorter than its row ends in blank lines
            while cell and not cell[-1]:
                cell.pop()
        return cells

    return widths, row(key_table[1:separator]), row(key_table[separator + 1 : -1])


def wrapped(text, width):
    """Greedy word wrap into `width` columns: a word joins the line when it
    fits with its blank, so a word as wide as the column stands whole on a
    line of its own; a wider word starts a line and is cut every `width`
    columns, its last piece going on like a word."""
    lines, line = [], ""
    for word in text.split(" "):
        if line and len(line) + 1 + len(word) <= width:
            line += " " + word
            continue
        if line:
            lines.append(line)
        while len(word) > width:
            lines.append(word[:width])
            word = word[width:]
        line = word
    return lines + [line]


@pytest.mark.parametrize("forced", [False, True])
def test_key_figure_table_spans_the_console_and_wraps_its_words(capfd, monkeypatch, forced):
    # Swept over the console widths down to a column per cell: the table is as
    # wide as the console, and each cell is its text wrapped into its column.
    if forced:
        monkeypatch.setenv("CLICOLOR_FORCE", "1")
    bt = ramp_backtest(HAND_SIGNALS, sym=usd())
    exact_fits = set()
    for columns in [*range(21, 91), 200]:
        monkeypatch.setenv("COLUMNS", str(columns))
        _, key_table, _ = report(capfd, bt)
        assert key_table[0].startswith("┌") and key_table[-1].startswith("└")
        assert [display_width(line) for line in key_table] == [columns] * len(key_table), columns
        widths, labels, figures = key_cells(key_table)
        for column, width in enumerate(widths):
            for cells, texts in ((labels, KEY_LABELS), (figures, HAND_KEY_FIGURES)):
                assert cells[column] == wrapped(texts[column], width), (columns, texts[column])
                exact_fits |= {word for word in texts[column].split() if len(word) == width}
    # The sweep meets words exactly as wide as their column.
    assert {"Profit", "Closed", "Trades", "Factor", "Trade", "50.00%", "2.000", "0.10%"} <= exact_fits


def test_a_word_as_wide_as_its_column_stays_whole_on_a_line_of_its_own(capfd, monkeypatch):
    # At 45 columns each cell has 6 columns, the last 5: "Profit", "Closed",
    # "Trades", "Factor", "50.00%" and "Trade" fill theirs and stay whole,
    # "Profitable" is cut after its sixth letter.
    monkeypatch.setenv("COLUMNS", "45")
    _, key_table, _ = report(capfd, ramp_backtest(HAND_SIGNALS, sym=usd()))
    assert (
        "\n".join(key_table)
        == """\
┌────────┬────────┬────────┬────────┬───────┐
│ Net    ┆ Total  ┆ %      ┆ Profit ┆ Avg   │
│ Profit ┆ Closed ┆ Profit ┆ Factor ┆ Trade │
│        ┆ Trades ┆ able   ┆        ┆       │
├╌╌╌╌╌╌╌╌┼╌╌╌╌╌╌╌╌┼╌╌╌╌╌╌╌╌┼╌╌╌╌╌╌╌╌┼╌╌╌╌╌╌╌┤
│ 1.00   ┆ 2      ┆ 50.00% ┆ 2.000  ┆ 0.50  │
│ USD    ┆        ┆        ┆        ┆ USD   │
│ 0.10%  ┆        ┆        ┆        ┆       │
└────────┴────────┴────────┴────────┴───────┘"""
    )


def test_chart_of_the_net_equity(capfd):
    # Net equity 1000, 1000, 1002, 1002, 1001: its range labels the y axis.
    bt = ramp_backtest(HAND_SIGNALS, sym=usd())
    assert bt.net_equity_list == [1000.0, 1000.0, 1002.0, 1002.0, 1001.0]
    _, _, chart = report(capfd, bt)
    rows = [line for line in chart if BRAILLE_ROW.match(line)]
    assert len(rows) == 15
    assert chart[1:16] == rows
    assert chart[0].endswith("┌" + "─" * 60 + "┐") and chart[16].endswith("└" + "─" * 60 + "┘")
    assert rows[0].split()[0] == "1002.0" and rows[-1].split()[0] == "1000.0"
    assert chart[17].split() == ["1.0", "5.0"]  # one point per bar, from x = 1
    assert len(chart) == 18


@pytest.mark.parametrize(
    "make",
    [
        lambda: Backtest(Ctx()),  # no bars, no points
        # Bars opened by hand whose orders wait for a close hook: NaN entries.
        lambda: ramp_backtest([], n=3, process_orders_on_close=True),
    ],
)
def test_chart_without_values_is_an_empty_frame(capfd, make):
    bt = make()
    for _ in bt:
        pass
    _, _, chart = report(capfd, bt)
    rows = [line for line in chart if BRAILLE_ROW.match(line)]
    assert len(rows) == 15
    assert all(set(row.split("│")[1]) == {"\u2800"} for row in rows)


def test_display_twice_prints_the_same_and_changes_nothing(capfd):
    bt = ramp_backtest(HAND_SIGNALS + [Signal.Size(3)], n=7, sym=usd())
    before = (bt.equity_list, bt.net_equity_list, [t.to_dict() for t in bt.trades], bt.position_size)
    capfd.readouterr()
    bt.display()
    first = capfd.readouterr().out
    bt.display()
    assert capfd.readouterr().out == first
    assert (bt.equity_list, bt.net_equity_list, [t.to_dict() for t in bt.trades], bt.position_size) == before


def test_display_member():
    assert Backtest.display.__text_signature__ == "($self)"
    assert Backtest.display.__doc__ is None


def test_display_borrows_shared(capfd, monkeypatch):
    # Python code that runs during the call (here the flush of sys.stdout)
    # may read the backtest but not change it.
    bt = ramp_backtest(HAND_SIGNALS, sym=usd())
    seen = []

    class Out:
        def write(self, text):
            return len(text)

        def flush(self):
            seen.append(bt.net_profit)
            try:
                bt.on_bar_open()
            except RuntimeError as e:
                seen.append(str(e))

    monkeypatch.setattr(sys, "stdout", Out())
    bt.display()
    monkeypatch.undo()
    assert seen == [1.0, "Already borrowed"]
    assert len(bt.equity_list) == 5


class WriteOnly:
    """A stdout replacement that print accepts: it has write and no flush."""

    def write(self, text):
        return len(text)


@pytest.mark.parametrize("stdout", [None, WriteOnly()])
def test_display_under_a_stdout_with_nothing_to_flush(capfd, monkeypatch, stdout):
    bt = ramp_backtest(HAND_SIGNALS, sym=usd())
    capfd.readouterr()
    monkeypatch.setattr(sys, "stdout", stdout)
    bt.display()
    monkeypatch.undo()
    assert "\n".join(capfd.readouterr().out.split("\n")[: len(HAND_SUMMARY.split("\n"))]) == HAND_SUMMARY


def run_child(code, **kwargs):
    env = dict(os.environ, PYTHONPATH=os.path.dirname(vuzad_core.__file__))
    return subprocess.run([sys.executable, "-c", code], env=env, timeout=60, **kwargs)


CHILD = """
import sys
from vuzad_core import Backtest, Ctx, Ohlcv, OhlcvBar
bars = [OhlcvBar(open=1.0, high=1.0, low=1.0, close=1.0, volume=1.0)]
bt = Backtest(Ctx(Ohlcv.from_bars(bars)))
bt.signal_list([None])
"""


def test_report_keeps_its_place_in_piped_output():
    # Piped, Python buffers its own prints; the report still comes between them.
    out = run_child(
        CHILD + "print('before')\nbt.display()\nprint('after')\n", capture_output=True, text=True, encoding="utf-8"
    )
    assert out.returncode == 0, out.stderr
    assert out.stdout.startswith("before\n+---") and out.stdout.endswith("\nafter\n")
    assert out.stdout.count("Metric") == 1


def test_closed_pipe_raises_broken_pipe():
    read_end, write_end = os.pipe()
    os.close(read_end)
    try:
        out = run_child(
            CHILD + "try:\n    bt.display()\nexcept BrokenPipeError as e:\n    sys.stderr.write(f'caught {e.errno}')\n",
            stdout=write_end,
            stderr=subprocess.PIPE,
            text=True,
        )
    finally:
        os.close(write_end)
    import errno

    assert f"caught {errno.EPIPE}" in out.stderr, out.stderr
