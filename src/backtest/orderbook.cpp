#include "backtest/orderbook.hpp"

#include "core/utils.hpp"

namespace vuzad {

std::string Order::debug_text() const {
    std::string text = "Order { id: " + std::to_string(id) + ", size: " + float_debug_text(size) + ", tag: ";
    // Tags are decimal bar indices, which need no escaping inside quotes.
    text += tag ? "Some(\"" + *tag + "\")" : std::string("None");
    return text + " }";
}

void OrderBook::place(double size, std::optional<std::string> tag) {
    const std::uint64_t id = next_order_id++;
    order_queue.push_back(Order{id, round_contracts(size, min_qty, price_scale), std::move(tag)});
}

}  // namespace vuzad
