/*
 * Turns a TradeError into its display text. Only InvalidTradeSize appends its size, formatted by
 * float_debug_text.
 */
#include "backtest/trade.hpp"

#include "core/utils.hpp"

namespace vuzad {

std::string TradeError::text() const {
    switch (kind) {
        case Kind::NotEntered:
            return "NotEntered";
        case Kind::NotActive:
            return "NotActive";
        case Kind::Closed:
            return "Closed";
        case Kind::AlreadyEntered:
            return "AlreadyEntered";
        case Kind::AlreadyClosed:
            return "AlreadyClosed";
        case Kind::InvalidTradeSize:
            return "InvalidTradeSize(" + float_debug_text(size) + ")";
    }
    // Reached only for a kind value outside the enumerators, since every case returns.
    return "Unknown";
}

}  // namespace vuzad
