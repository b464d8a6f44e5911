// The reports of a backtest: the console summary and the Pine Script export.
#include <algorithm>
#include <array>

#include "backtest/backtest.hpp"
#include "console/plot.hpp"
#include "console/table.hpp"
#include "core/fault.hpp"
#include "core/utils.hpp"

namespace vuzad {

namespace {

// ---- console summary ----

// Money, percent and ratio texts of the summary; money carries the
// instrument's currency, or "?" for an instrument without one.
class Figures {
public:
    // The currency is read once under a read of the cursor and appended after the leading space,
    // so money reads as the amount, a space, then the currency or "?".
    explicit Figures(const CtxCell& ctx) {
        const auto c = ctx.read();
        suffix_ += c->sym.currency.value_or("?");
    }

    std::string money(double v) const { return float_fixed_text(v, 2) + suffix_; }
    static std::string percent(double v) { return float_fixed_text(v, 2) + "%"; }
    // Three decimals unless asked; the summary's average win/loss ratio asks for two.
    static std::string ratio(double v, int decimals = 3) { return float_fixed_text(v, decimals); }
    static std::string count(std::uint64_t n) { return std::to_string(n); }

private:
    std::string suffix_ = " ";
};

// A money figure as a percentage of the starting capital.
double capital_pct(double money, double initial_capital) { return money / initial_capital * 100.0; }

// Green above the break-even mark, red below it, white at it and for NaN.
console::Colour judged(double v, double break_even) {
    // NaN fails both comparisons, so it falls through to white together with values exactly at the
    // mark.
    if (v > break_even) return console::Colour::green;
    if (v < break_even) return console::Colour::red;
    return console::Colour::white;
}

// Plain cells keep the default style; only the key-figure values get bold and a colour.
console::Cell plain_cell(std::string text) { return console::Cell{std::move(text), {}, console::Align::left}; }

console::Cell value_cell(std::string text, console::Colour colour) {
    return console::Cell{std::move(text), console::Style{true, colour}, console::Align::left};
}

// The equity chart's canvas in dots; across, it spans the bars from x = 1 to
// the bar count.
constexpr std::size_t chart_width = 120;
constexpr std::size_t chart_height = 60;

// ---- Pine Script export ----

std::string pine_order_time(const Ctx& ctx, const std::optional<TradeEvent>& event) {
    if (!event) return "na";
    const std::uint64_t index = event->order_bar_index;
    const std::optional<OhlcvBar> bar = ctx.reader->bar(index);
    // Both faults name pine_trade_line, the only caller here, and give the bar index so a bad
    // trade can be traced.
    if (!bar) fault("Backtest::pine_trade_line: no bar at bar index " + std::to_string(index));
    if (!bar->open_time) {
        fault("Backtest::pine_trade_line: the bar at bar index " + std::to_string(index) + " has no open time");
    }
    // Milliseconds since the epoch, the unit of Pine's `time`; the exported script matches each
    // bar against this number with ==.
    return std::to_string(to_epoch_millis(*bar->open_time));
}

}  // namespace

// Money figures take two lines: the amount, then its share of the initial capital (net profit 250
// on capital 1000 gives "25.00%"). A capital of zero makes that share infinite or NaN. Sharpe and
// Sortino are computed with a risk-free rate of 0.
std::string Backtest::summary_table() const {
    const Figures f(ctx);
    auto two_lines = [&](double money) {
        return f.money(money) + "\n" + f.percent(capital_pct(money, initial_capital));
    };
    const std::array<std::pair<const char*, std::string>, 15> figures{{
        {"Net Profit", two_lines(net_profit)},
        {"Gross Profit", two_lines(gross_profit)},
        {"Gross Loss", two_lines(gross_loss)},
        {"Sharpe Ratio", f.ratio(sharpe_ratio(0.0))},
        {"Sortino Ratio", f.ratio(sortino_ratio(0.0))},
        {"Profit Factor", f.ratio(profit_factor())},
        {"Open P/L", f.money(open_profit)},
        {"Total Closed Trades", f.count(closed_count())},
        {"Number Winning Trades", f.count(winning_trades)},
        {"Number Losing Trades", f.count(losing_trades)},
        {"% Profitable", f.percent(win_rate() * 100.0)},
        {"Avg Trade", f.money(avg_trade())},
        {"Avg Winning Trade", f.money(avg_winning_trade())},
        {"Avg Losing Trade", f.money(avg_losing_trade())},
        {"Ratio Avg Win / Avg Loss", f.ratio(avg_win_loss_ratio(), 2)},
    }};
    console::Table table;
    table.header = {plain_cell("Metric"), plain_cell("Value")};
    // Labels and values keep the order of `figures`; every cell is plain, left-aligned text.
    for (const auto& [label, value] : figures) table.rows.push_back({plain_cell(label), plain_cell(value)});
    return console::render(table);
}

std::string Backtest::report() const {
    std::string text = summary_table();
    text += '\n';

    const Figures f(ctx);
    // Read once, because each figure is used both for its text and for its colour.
    const double rate = win_rate();
    const double factor = profit_factor();
    console::Table key_figures;
    key_figures.borders = std::string(console::utf8_box_borders);
    key_figures.full_width = console::console_width();
    // The first row holds the five labels, in bold with no colour; the next row holds their values
    // in the same order.
    std::vector<console::Cell>& labels = key_figures.rows.emplace_back();
    for (const char* label : {"Net Profit", "Total Closed Trades", "% Profitable", "Profit Factor", "Avg Trade"}) {
        labels.push_back(console::Cell{label, console::Style{true, std::nullopt}, console::Align::left});
    }
    key_figures.rows.push_back({
        value_cell(f.money(net_profit) + " " + f.percent(capital_pct(net_profit, initial_capital)),
                   judged(net_profit, 0.0)),
        value_cell(f.count(closed_count()), console::Colour::white),
        value_cell(f.percent(rate * 100.0), judged(rate, 0.5)),
        value_cell(f.ratio(factor), judged(factor, 1.0)),
        value_cell(f.money(avg_trade()), console::Colour::white),
    });
    text += console::render(key_figures);
    text += '\n';

    std::vector<console::Point> points;
    points.reserve(net_equity_list.size());
    // Bar i is plotted at x = i + 1, so N entries span x from 1 to N, the range passed to the
    // chart.
    for (std::size_t i = 0; i < net_equity_list.size(); ++i) {
        points.push_back(console::Point{static_cast<float>(i + 1), static_cast<float>(net_equity_list[i])});
    }
    // With no entries the range becomes [1, 1] rather than [1, 0].
    const float last_x = static_cast<float>(std::max<std::size_t>(points.size(), 1));
    text += console::line_chart(points, 1.0f, last_x, chart_width, chart_height);
    text += '\n';
    return text;
}

std::string Backtest::pine_trade_line(const CtxCell& ctx, const Trade& trade, const std::string& number) {
    const auto c = ctx.read();
    // The entry's bar is looked up first, so that a fault names it first.
    const std::string entry = pine_order_time(*c, trade.entry);
    const std::string exit = pine_order_time(*c, trade.exit);
    // One Pine `Trade.new(...)` call; an order time without an event appears as `na`, and the size
    // keeps its sign, which the script reads as the direction.
    return "Trade.new(id=\"" + number + "\", entry_open_time_ms=" + entry + ", exit_open_time_ms=" + exit +
           ", size=" + float_plain_text(trade.size) + ")";
}

std::vector<std::string> pine_trade_items(const std::deque<Trade>& open_trades, const std::deque<Trade>& closed_trades,
                                          const CtxCell& ctx) {
    std::vector<std::string> items;
    items.reserve(open_trades.size() + closed_trades.size());
    // The number is the count of records already built, so numbering runs on from the open trades
    // into the closed ones: with 2 open and 3 closed, the open trades get "0" and "1" and the
    // closed trades get "2" to "4".
    for (const std::deque<Trade>* group : {&open_trades, &closed_trades}) {
        for (const Trade& trade : *group) {
            items.push_back(Backtest::pine_trade_line(ctx, trade, std::to_string(items.size())));
        }
    }
    return items;
}

std::string Backtest::to_pine() const {
    // The comma-joined records become the arguments of `array.from<Trade>` in the script below.
    const std::string items = joined(pine_trade_items(open_trades, closed_trades, ctx), ",");
    // On each bar, the script places a trade's entry order in the direction of its size's sign,
    // for a quantity of |size|, when the bar's time matches the entry time. It places the opposite
    // order when the bar's time matches the exit time.
    const std::vector<std::string> lines{
        "//@version=5",
        "strategy(\"Strategy export\", overlay=true, initial_capital=" + float_plain_text(initial_capital) +
            ", default_qty_type = strategy.percent_of_equity, default_qty_value = 100)",
        "// Generated at " + instant_text(now_utc()),
        "// by " + std::string(pine_home_page) + " - The technical analysis framework",
        "",
        "",
        "type Trade",
        "    string id",
        "    int entry_open_time_ms",
        "    int exit_open_time_ms",
        "    float size",
        "        ",
        "trades = array.from<Trade>(" + items + ")",
        "open_time_ms = time",
        "",
        "for i = 0 to array.size(trades) - 1",
        "    item = array.get(trades, i)",
        "    qty = math.abs(item.size)",
        "",
        "    if item.entry_open_time_ms == open_time_ms",
        "        _dir = item.size > 0 ? strategy.long : strategy.short",
        "        strategy.order(id=item.id, direction=_dir, qty=qty)",
        "",
        "    if item.exit_open_time_ms == open_time_ms",
        "        _dir = item.size > 0 ? strategy.short : strategy.long",
        "        strategy.order(id=item.id, direction=_dir, qty=qty)",
        "    ",
    };
    // Joined with line breaks only between lines, so the text has no final line break.
    return joined(lines, "\n");
}

}  // namespace vuzad
