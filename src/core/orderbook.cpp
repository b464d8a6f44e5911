/*
 * The order book keeps each order in `orders` by id and its id in `order_queue`. `place` gives
 * each order the next id, rounds its size and queues it; `take_next` returns copies in placement
 * order.
 */
#include "core/orderbook.hpp"

#include "core/utils.hpp"

namespace vuzad {

std::string Order::debug_text() const {
    std::string text = "Order { id: " + std::to_string(id) + ", size: " + float_debug_text(size) + ", tag: ";
    // Tags are decimal bar indices, which need no escaping inside quotes.
    text += tag ? "Some(\"" + *tag + "\")" : std::string("None");
    return text + " }";
}

void OrderBook::place(double size, std::optional<std::string> tag) {
    // Post-increment: the new order takes the current counter value, and the next order gets one
    // more.
    const std::uint64_t id = next_order_id++;
    orders.insert_or_assign(id, Order{id, round_contracts(size, min_qty, price_scale), std::move(tag)});
    order_queue.push_back(id);
}

std::optional<Order> OrderBook::take_next() {
    if (order_queue.empty()) return std::nullopt;
    const std::uint64_t id = order_queue.front();
    order_queue.pop_front();
    const auto found = orders.find(id);
    // Only the queue entry is removed; the order itself stays in `orders`.
    if (found == orders.end()) fault("Order should exist");
    return found->second;
}

}  // namespace vuzad
