#pragma once
// The backtest engine: turns signals into orders, fills them at the prices of
// the bar under the shared cursor, opens, splits and closes trades, and keeps
// the profit figures and the equity of every bar.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backtest/orderbook.hpp"
#include "backtest/trade.hpp"
#include "core/cell.hpp"
#include "market/ctx.hpp"

namespace vuzad {

// The setting for the framework's home page: the address that the header of
// every Pine Script export names as its origin.
inline constexpr std::string_view pine_home_page = "https://vuzad.dev";

// One optional signal per bar, in bar order. Strategies signal on few bars, so
// only the signals present are stored, each with its place in the sequence.
struct SignalList {
    std::uint64_t length = 0;
    std::vector<std::pair<std::uint64_t, Signal>> present;  // places rising, below `length`

    void push(Signal s) { present.emplace_back(length++, std::move(s)); }
    void push_none() { ++length; }
};

// Signals keyed by the bar index they are meant for, in ascending keys, each
// key once.
struct SignalMap {
    std::vector<std::pair<std::uint64_t, Signal>> entries;

    // `entries`, given in any order, sorted by key; of entries with equal keys
    // the last given stays, as a later assignment to a map key would.
    static SignalMap of(std::vector<std::pair<std::uint64_t, Signal>> entries);
};

struct Backtest {
    std::deque<Trade> closed_trades;  // in closing order; only appended to
    std::deque<Trade> open_trades;    // oldest first
    std::vector<double> equity_list;  // per bar-open hook; NaN until valued
    std::vector<double> net_equity_list;
    double initial_capital;
    bool process_orders_on_close;
    bool debug;
    CtxCell ctx;
    OrderBookCell order_book;
    double current_price = nan_value;  // the bar's close on the tick
    double open_profit = 0.0;
    double net_profit = 0.0;
    double gross_profit = 0.0;
    double gross_loss = 0.0;  // kept positive
    std::uint64_t winning_trades = 0;
    std::uint64_t losing_trades = 0;  // profit <= 0 or NaN
    double position_size = 0.0;
    double last_equity_pct = 0.0;  // the last target that passed the change filter
    // The entry of `equity_list` that the latest valuation set.
    std::optional<std::size_t> valued_index;

    Backtest(CtxCell cursor, double capital, bool on_close, bool debug_orders);

    // ---- hooks and signals ----
    void on_bar_open();
    void on_bar_close();
    // Steps the shared cursor and runs the bar-open hook on the bar it reached
    // (read with the step); nothing when the cursor did not move.
    std::optional<std::uint64_t> next_bar_open();
    void signal(const Signal& s);

    // ---- drivers: they step the shared cursor ----
    void signal_list(const SignalList& signals);
    void skip(const CtxSkip& target);

    // ---- figures ----
    std::uint64_t closed_count() const noexcept { return closed_trades.size(); }
    double equity() const noexcept { return equity_list.empty() ? initial_capital : equity_list.back(); }
    double net_equity() const noexcept { return net_equity_list.empty() ? initial_capital : net_equity_list.back(); }
    std::vector<double> pnl_list() const;
    std::vector<double> returns_list() const;
    double net_profit_pct() const;
    double gross_profit_pct() const;
    double gross_loss_pct() const;
    double win_rate() const;
    double profit_factor() const;
    double avg_trade() const;
    double avg_winning_trade() const;
    double avg_losing_trade() const;
    double avg_win_loss_ratio() const;
    double sharpe_ratio(double rfr) const;
    double sortino_ratio(double rfr) const;

    // ---- reports: they read the state and change nothing ----
    // The two-column table of the fifteen summary figures.
    std::string summary_table() const;
    // The summary table, the key-figure table and the net-equity chart, each
    // with its final line break: what `display` writes.
    std::string report() const;
    // The trades as the text of a Pine Script version 5 strategy that places
    // each trade's orders on the bars where the backtest placed them.
    std::string to_pine() const;
    // The Pine record of one trade numbered `number`, with the open times of
    // its order bars read through the cursor.
    static std::string pine_trade_line(const CtxCell& ctx, const Trade& trade, const std::string& number);

private:
    // What one engine operation reads once and uses throughout: the book,
    // borrowed for the whole operation; the instrument's tick and minimum
    // quantity (a cursor's instrument never changes); and the cursor's bar
    // index, which a driver sets for each bar it steps to.
    struct Pass {
        OrderBook& book;
        double min_tick;
        double min_qty;
        std::uint64_t bar_index;
    };
    Pass pass_over(OrderBook& book) const;

    // One bar of a driver, the cursor already on it: bar-open hook, the signal
    // if any, bar-close hook. Drivers step with `ctx_run_held`, under one hold
    // of the store, which nothing here reaches.
    void run_bar(const Pass& pass, const OhlcvBar& bar, const Signal* s);
    // The hooks once `update_prices` has priced their bar.
    void open_priced_bar(const Pass& pass);
    void close_priced_bar(const Pass& pass);
    void update_prices(const Pass& pass, const OhlcvBar& bar);
    void signal(const Pass& pass, const Signal& s);
    std::optional<std::pair<double, std::string>> equity_pct_to_order(const Pass& pass, double equity_pct);
    // Room in both equity lists for a driver's bars: at most `bars`, and no
    // more than the store has ahead of the cursor.
    void reserve_bars(std::uint64_t bars);
    // A copy of the bar under the cursor, read afresh; a missing bar is a fault.
    OhlcvBar cursor_bar() const;

    // ---- order processing ----
    void process_orders_or_fault(const Pass& pass);
    TradeStatus process_orders(const Pass& pass);
    // One order taken from the queue: closes, splits and opens trades.
    TradeStatus process_order(const Pass& pass, const Order& order);
    TradeStatus open_trade(const Pass& pass, double size, std::optional<std::string> tag);
    // Closes `trade`, taken out of the open trades or split off one, into the
    // closed trades.
    TradeStatus close_trade(const Pass& pass, Trade trade, std::optional<std::string> tag);
    TradeStatus value_open_trades();
    TradeEvent fill_event(const Pass& pass, std::optional<std::string> tag) const;
    double sizing_equity() const noexcept;
};

using BacktestCell = Cell<Backtest>;

// One element per bar from the cursor's next bar to the last: the map's
// signal for that index, or nothing. Keys outside that range drop out.
SignalList signal_dict_to_list(const SignalMap& signals, const CtxCell& ctx);

// The Pine records of all trades: the open trades oldest first, then the
// closed trades in closing order, numbered from 0 across both.
std::vector<std::string> pine_trade_items(const std::deque<Trade>& open_trades, const std::deque<Trade>& closed_trades,
                                          const CtxCell& ctx);

}  // namespace vuzad
