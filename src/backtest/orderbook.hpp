#pragma once
// The orders of one backtest that can still be taken: the queue of those not
// yet processed. An order leaves the book when it is taken; nothing reads it
// afterwards, so the book does not keep it.
#include <cmath>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "core/cell.hpp"
#include "market/ohlcv_bar.hpp"

namespace vuzad {

// ---- order arithmetic (rounding is std::round's: halves away from zero) ----

// std::round, inline and without a branch on the fraction: every bar prices
// two values on the tick, and the library call (or a mispredicted branch on
// which way a price rounds) is most of that cost. Adding the largest double
// below one half, with the sign of x, reaches the next integer away from zero
// exactly when the fraction is at least a half (a sum within 2^-54 of that
// integer rounds onto it), and truncation drops the rest. From 2^52 on every
// double is an integer; infinities and NaN come back as they are. The sign is
// restored last, so -0.4 gives -0.0.
inline double round_half_away(double x) noexcept {
    constexpr double two_52 = 4503599627370496.0;
    constexpr double below_half = 0.49999999999999994;
    if (!(std::fabs(x) < two_52)) return x;
    const double carried = x + std::copysign(below_half, x);
    return std::copysign(static_cast<double>(static_cast<std::int64_t>(carried)), x);
}

// 0.0 for a NaN value (a bar without a price); the value itself when the
// instrument has no tick.
inline double round_to_min_tick(double value, double min_tick) noexcept {
    if (std::isnan(value)) return 0.0;
    if (std::isnan(min_tick)) return value;
    return round_half_away(value / min_tick) * min_tick;
}

// Without a minimum quantity sizes stay as they are. The 2^-52 nudge lifts
// products that land a hair below a half (2.4999999 x 1000) onto it.
inline double round_contracts(double size, double min_qty, double price_scale) noexcept {
    if (std::isnan(min_qty)) return size;
    return round_half_away(size * price_scale + 2.220446049250313e-16) / price_scale;
}

// A NaN size fails against a set minimum.
inline bool validate_contracts(double size, double min_qty) noexcept {
    return std::isnan(min_qty) || std::fabs(size) >= min_qty;
}

// The order that makes the position worth `equity_pct` of `equity` at `price`.
// The sign follows the sign bit, so -0.0 sizes a short of nothing.
inline double order_size_for_equity_pct(double equity_pct, double equity, double current_position,
                                        double price) noexcept {
    if (std::isnan(equity_pct)) return nan_value;
    const double sign = std::signbit(equity_pct) ? -1.0 : 1.0;
    return sign * (std::fabs(equity_pct) * equity / price) - current_position;
}

struct Order {
    std::uint64_t id;
    double size;  // signed contracts: positive buys, negative sells
    // For orders sized from an equity fraction: the bar index at placing time.
    // It becomes the id of every fill the order causes.
    std::optional<std::string> tag;

    // "Order { id: 3, size: -2.5, tag: Some(\"17\") }"
    std::string debug_text() const;
};

struct OrderBook {
    // The scale with which order quantities are rounded: micro-contracts,
    // independent of the instrument's price scale.
    static constexpr double quantity_scale = 1'000'000.0;

    std::deque<Order> order_queue;  // unprocessed, in placing order
    double min_qty = nan_value;     // the instrument's, when the book was made
    double price_scale = quantity_scale;
    std::uint64_t next_order_id = 0;
    double fill_price = nan_value;  // the price of fills in the current processing

    explicit OrderBook(double min_qty_of_sym) : min_qty(min_qty_of_sym) {}

    // Rounds the size with the book's scale and queues the order.
    void place(double size, std::optional<std::string> tag);
    // Takes the oldest queued order out of the book.
    std::optional<Order> take_next() {
        if (order_queue.empty()) return std::nullopt;
        std::optional<Order> next(std::move(order_queue.front()));
        order_queue.pop_front();
        return next;
    }
};

using OrderBookCell = Cell<OrderBook>;

}  // namespace vuzad
