#include "backtest/backtest.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "backtest/metrics.hpp"

namespace vuzad {

namespace {

// The sign of a size by its sign bit; NaN for NaN, which equals nothing.
double sign_of(double size) noexcept { return std::isnan(size) ? nan_value : std::copysign(1.0, size); }

// Changes this small are noise: an equity target must move by more to trade.
constexpr double equity_pct_threshold = 0.00001;

[[noreturn]] void missing_bar(std::uint64_t index) {
    fault("Backtest::update_prices: no bar at bar index " + std::to_string(index));
}

// Out of line and cold: every bar checks for it, almost none fails.
[[noreturn, gnu::noinline, gnu::cold]] void processing_failed(const TradeError& error) {
    fault("Backtest::process_orders failed: " + error.text());
}

// The cursor's next bar (0 before its first step) and the store's bar count,
// read afresh.
struct Ahead {
    std::uint64_t next;
    std::uint64_t count;
};
Ahead bars_ahead(const CtxCell& ctx) {
    const auto c = ctx.read();
    return Ahead{c->is_initialized ? c->bar_index + 1 : 0, c->reader->len()};
}

}  // namespace

Backtest::Backtest(CtxCell cursor, double capital, bool on_close, bool debug_orders)
    : initial_capital(capital),
      process_orders_on_close(on_close),
      debug(debug_orders),
      ctx(std::move(cursor)),
      order_book(OrderBookCell::make(ctx.read()->sym.min_qty)) {}

// ---- hooks and signals ----

Backtest::Pass Backtest::pass_over(OrderBook& book) const {
    const auto c = ctx.read();
    return Pass{book, c->sym.min_tick, c->sym.min_qty, c->bar_index};
}

OhlcvBar Backtest::cursor_bar() const {
    const auto c = ctx.read();
    std::optional<OhlcvBar> bar = c->reader->bar(c->bar_index);
    if (!bar) missing_bar(c->bar_index);
    return *bar;
}

void Backtest::update_prices(const Pass& pass, const OhlcvBar& bar) {
    current_price = round_to_min_tick(bar.close, pass.min_tick);
    pass.book.fill_price = round_to_min_tick(process_orders_on_close ? bar.close : bar.open, pass.min_tick);
}

// The bar is looked up before anything changes, so that a missing bar leaves
// no entry behind. Each hook prices the bar afresh: Python code between the
// two hooks may have edited the store.
void Backtest::on_bar_open() {
    const OhlcvBar bar = cursor_bar();
    const auto book = order_book.write();
    const Pass pass = pass_over(*book);
    update_prices(pass, bar);
    open_priced_bar(pass);
}
void Backtest::on_bar_close() {
    const OhlcvBar bar = cursor_bar();
    const auto book = order_book.write();
    const Pass pass = pass_over(*book);
    update_prices(pass, bar);
    close_priced_bar(pass);
}

std::optional<std::uint64_t> Backtest::next_bar_open() {
    const std::optional<CountedBar> stepped = ctx_next_bar(ctx);
    if (!stepped) return std::nullopt;
    const auto book = order_book.write();
    const Pass pass = pass_over(*book);
    update_prices(pass, stepped->bar);
    open_priced_bar(pass);
    return stepped->index;
}

void Backtest::open_priced_bar(const Pass& pass) {
    equity_list.push_back(nan_value);
    net_equity_list.push_back(nan_value);
    if (!process_orders_on_close) process_orders_or_fault(pass);
}

void Backtest::close_priced_bar(const Pass& pass) {
    if (process_orders_on_close) process_orders_or_fault(pass);
}

void Backtest::process_orders_or_fault(const Pass& pass) {
    // Most bars have no order waiting, and go straight to the valuation.
    const TradeStatus error = pass.book.order_queue.empty() ? value_open_trades() : process_orders(pass);
    if (error) processing_failed(*error);
}

void Backtest::signal(const Signal& s) {
    const auto book = order_book.write();
    signal(pass_over(*book), s);
}

void Backtest::signal(const Pass& pass, const Signal& s) {
    const auto& kind = s.kind.value;
    double size = 0.0;
    std::optional<std::string> tag;
    if (const auto* contracts = std::get_if<SignalKind::Size>(&kind)) {
        size = contracts->size;
    } else if (const auto* target = std::get_if<SignalKind::EquityPct>(&kind)) {
        auto sized = equity_pct_to_order(pass, target->equity_pct);
        if (!sized) return;
        size = sized->first;
        tag = std::move(sized->second);
    } else if (std::holds_alternative<SignalKind::CloseAll>(kind)) {
        // A flat position gives -0.0, an order that opens nothing.
        size = -position_size;
    } else {
        return;  // Hold
    }
    pass.book.place(size, std::move(tag));
}

double Backtest::sizing_equity() const noexcept {
    // Between the hooks of a bar whose orders fill at the close, the bar's own
    // entry is still the unvalued placeholder: the equity the engine holds is
    // that of the latest valuation.
    return valued_index ? equity_list[*valued_index] : initial_capital;
}

std::optional<std::pair<double, std::string>> Backtest::equity_pct_to_order(const Pass& pass, double equity_pct) {
    const double equity = sizing_equity();
    if (!(equity > 0.0)) return std::nullopt;
    if (std::isnan(equity_pct)) {
        if (std::isnan(last_equity_pct)) return std::nullopt;
    } else if (std::fabs(equity_pct - last_equity_pct) < equity_pct_threshold) {
        return std::nullopt;
    }
    last_equity_pct = equity_pct;
    double size = order_size_for_equity_pct(equity_pct, equity, position_size, current_price);
    size = round_contracts(size, pass.min_qty, OrderBook::quantity_scale);
    if (size == 0.0) return std::nullopt;
    return std::pair{size, std::to_string(pass.bar_index)};
}

// ---- drivers ----

void Backtest::run_bar(const Pass& pass, const OhlcvBar& bar, const Signal* s) {
    // The bar is priced once for both hooks: a driver runs no Python code, so
    // neither the bar nor the instrument can change between them.
    update_prices(pass, bar);
    open_priced_bar(pass);
    if (s != nullptr) signal(pass, *s);
    close_priced_bar(pass);
}

void Backtest::reserve_bars(std::uint64_t bars) {
    const Ahead ahead = bars_ahead(ctx);
    const std::uint64_t extra = std::min(bars, ahead.next < ahead.count ? ahead.count - ahead.next : 0);
    for (std::vector<double>* list : {&equity_list, &net_equity_list}) {
        // Geometric growth, so that many short driver calls stay linear.
        const std::size_t need = list->size() + extra;
        if (need > list->capacity()) list->reserve(std::max(need, 2 * list->capacity()));
    }
}

// Both drivers borrow the book once for the whole run and read the
// instrument once; each bar only sets the index it stands on.
void Backtest::signal_list(const SignalList& signals) {
    if (signals.length == 0) return;
    reserve_bars(signals.length);
    const auto book = order_book.write();
    Pass pass = pass_over(*book);
    auto next_signal = signals.present.begin();
    const auto no_signal = signals.present.end();
    std::uint64_t i = 0;
    ctx_run_held(ctx, [&](const HeldBar& bar) {
        const Signal* s = nullptr;
        if (next_signal != no_signal && next_signal->first == i) {
            s = &next_signal->second;
            ++next_signal;
        }
        pass.bar_index = bar.index;
        run_bar(pass, bar.bar, s);
        return ++i < signals.length;
    });
}

namespace {

// Where the cursor would stand after a jump to `target`: the cursor's own jump
// rule, applied to a copy of it.
std::uint64_t jump_destination(const CtxCell& ctx, const CtxSkip& target) {
    CtxCell probe = ctx_copy(ctx);
    ctx_skip(probe, target);
    return probe.read()->bar_index;
}

}  // namespace

void Backtest::skip(const CtxSkip& target) {
    const std::uint64_t to = jump_destination(ctx, target);
    // `to` is a bar index of the store, so `to + 1` does not wrap.
    reserve_bars(to + 1);
    {
        const auto c = ctx.read();
        if (c->is_initialized && c->bar_index >= to) return;
    }
    const auto book = order_book.write();
    Pass pass = pass_over(*book);
    ctx_run_held(ctx, [&](const HeldBar& bar) {
        pass.bar_index = bar.index;
        run_bar(pass, bar.bar, nullptr);
        return bar.index < to;
    });
}

SignalMap SignalMap::of(std::vector<std::pair<std::uint64_t, Signal>> entries) {
    const auto by_key = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::stable_sort(entries.begin(), entries.end(), by_key);
    // The last entry of each run of equal keys is kept, moved up behind the
    // ones kept before it.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i + 1 < entries.size() && entries[i + 1].first == entries[i].first) continue;
        if (kept != i) entries[kept] = std::move(entries[i]);
        ++kept;
    }
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(kept), entries.end());
    return SignalMap{std::move(entries)};
}

SignalList signal_dict_to_list(const SignalMap& signals, const CtxCell& ctx) {
    const auto [first, count] = bars_ahead(ctx);
    SignalList list;
    if (first >= count) return list;
    list.length = count - first;
    const auto& entries = signals.entries;
    auto it = std::lower_bound(entries.begin(), entries.end(), first,
                               [](const auto& entry, std::uint64_t key) { return entry.first < key; });
    for (; it != entries.end() && it->first < count; ++it) list.present.emplace_back(it->first - first, it->second);
    return list;
}

// ---- order processing ----

TradeStatus Backtest::process_orders(const Pass& pass) {
    while (const std::optional<Order> order = pass.book.take_next()) {
        if (TradeStatus error = process_order(pass, *order)) return error;
    }
    return value_open_trades();
}

TradeStatus Backtest::process_order(const Pass& pass, const Order& order) {
    if (debug) std::fprintf(stderr, "%s\n", order.debug_text().c_str());
    double s = order.size;
    // Opposite trades close first, oldest first; a smaller order splits one.
    for (std::size_t i = 0; s != 0.0 && i < open_trades.size();) {
        Trade& trade = open_trades[i];
        if (sign_of(trade.size) == sign_of(s)) {
            ++i;
        } else if (std::fabs(s) >= std::fabs(trade.size)) {
            Trade closing = std::move(trade);
            open_trades.erase(open_trades.begin() + static_cast<std::ptrdiff_t>(i));
            s = s + closing.size;
            if (TradeStatus error = close_trade(pass, std::move(closing), order.tag)) return error;
        } else {
            const double remaining = trade.size + s;
            if (std::isnan(remaining)) return TradeError::invalid_trade_size(remaining);
            trade.size = remaining;
            Trade part = trade;
            part.size = std::copysign(std::fabs(s), remaining);
            if (TradeStatus error = close_trade(pass, std::move(part), order.tag)) return error;
            s = 0.0;
        }
    }
    // What is left opens a trade, unless it is below the tradable minimum.
    if (s != 0.0 && validate_contracts(s, pass.min_qty)) return open_trade(pass, s, order.tag);
    return std::nullopt;
}

TradeStatus Backtest::value_open_trades() {
    double profit = +0.0;
    for (Trade& trade : open_trades) {
        if (!trade.is_active()) return TradeError::not_active();
        trade.pnl = (current_price - trade.entry->price) * trade.size;
        profit += trade.pnl;
    }
    if (!equity_list.empty()) {
        equity_list.back() = (initial_capital + net_profit) + profit;
        valued_index = equity_list.size() - 1;
    }
    if (!net_equity_list.empty()) net_equity_list.back() = initial_capital + net_profit;
    open_profit = profit;
    return std::nullopt;
}

TradeEvent Backtest::fill_event(const Pass& pass, std::optional<std::string> tag) const {
    const std::uint64_t bar_index = pass.bar_index;
    // At the open, the order was placed during the bar before; a fill at the
    // open of bar 0 has no bar before it and names bar 0.
    const std::uint64_t order_bar_index = (process_orders_on_close || bar_index == 0) ? bar_index : bar_index - 1;
    return TradeEvent{std::move(tag), std::nullopt, order_bar_index, bar_index, pass.book.fill_price};
}

TradeStatus Backtest::open_trade(const Pass& pass, double size, std::optional<std::string> tag) {
    if (std::isnan(size)) return TradeError::invalid_trade_size(size);
    Trade trade{fill_event(pass, std::move(tag)), std::nullopt, size, nan_value};
    position_size = round_contracts(position_size + size, pass.min_qty, OrderBook::quantity_scale);
    open_trades.push_back(std::move(trade));
    return std::nullopt;
}

TradeStatus Backtest::close_trade(const Pass& pass, Trade trade, std::optional<std::string> tag) {
    if (!trade.is_active()) return TradeError::not_active();
    TradeEvent exit = fill_event(pass, std::move(tag));
    const double profit = (exit.price - trade.entry->price) * trade.size;
    trade.pnl = profit;
    trade.exit = std::move(exit);
    net_profit += profit;
    if (profit > 0.0) {
        ++winning_trades;
        gross_profit += profit;
    } else {
        ++losing_trades;
        gross_loss += std::fabs(profit);
    }
    position_size = round_contracts(position_size - trade.size, pass.min_qty, OrderBook::quantity_scale);
    closed_trades.push_back(std::move(trade));
    return std::nullopt;
}

// ---- figures ----

std::vector<double> Backtest::pnl_list() const {
    std::vector<double> out;
    out.reserve(closed_trades.size());
    for (const Trade& t : closed_trades) out.push_back(t.pnl);
    return out;
}

std::vector<double> Backtest::returns_list() const {
    std::vector<double> out;
    for (std::size_t i = 1; i < equity_list.size(); ++i) {
        out.push_back((equity_list[i] - equity_list[i - 1]) / equity_list[i - 1]);
    }
    return out;
}

double Backtest::net_profit_pct() const { return metrics::net_profit_pct(net_profit, initial_capital); }
double Backtest::gross_profit_pct() const { return metrics::gross_profit_pct(gross_profit, initial_capital); }
double Backtest::gross_loss_pct() const { return metrics::gross_loss_pct(gross_loss, initial_capital); }
double Backtest::win_rate() const { return metrics::win_rate(winning_trades, closed_count()); }
double Backtest::profit_factor() const { return metrics::profit_factor(gross_profit, gross_loss); }
double Backtest::avg_trade() const { return metrics::avg_trade(net_profit, closed_count()); }
double Backtest::avg_winning_trade() const { return metrics::avg_winning_trade(gross_profit, winning_trades); }
double Backtest::avg_losing_trade() const { return metrics::avg_losing_trade(gross_loss, losing_trades); }
double Backtest::avg_win_loss_ratio() const {
    return metrics::avg_win_loss_ratio(avg_winning_trade(), avg_losing_trade());
}

double Backtest::sharpe_ratio(double rfr) const {
    const std::vector<double> r = returns_list();
    if (r.empty()) return nan_value;
    const double m = metrics::mean(r);
    return metrics::sharpe_ratio(m, std::sqrt(metrics::population_variance(r, m)), rfr);
}

double Backtest::sortino_ratio(double rfr) const {
    const std::vector<double> r = returns_list();
    if (r.empty()) return nan_value;
    std::vector<double> negative;
    std::copy_if(r.begin(), r.end(), std::back_inserter(negative), [](double v) { return v < 0.0; });
    if (negative.empty()) return nan_value;
    const double downside = metrics::population_variance(negative, metrics::mean(negative));
    return metrics::sortino_ratio(metrics::mean(r), std::sqrt(downside), rfr);
}

}  // namespace vuzad
