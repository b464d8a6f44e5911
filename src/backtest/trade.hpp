#pragma once
// The values passed between a strategy and the backtest engine: the
// instruction a strategy hands in, the record of one position with its two
// fills, the direction of a position and the engine's error.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "market/ohlcv_bar.hpp"

namespace vuzad {

struct SignalKind {
    // Place an order of this many contracts (positive buys, negative sells).
    struct Size {
        double size;
    };
    // Make the position worth this signed fraction of the current equity.
    struct EquityPct {
        double equity_pct;
    };
    struct Hold {};
    // Bring the position back to zero.
    struct CloseAll {};

    std::variant<Size, EquityPct, Hold, CloseAll> value;
};

struct Signal {
    SignalKind kind;
    // Free labels for the caller; the engine never reads them.
    std::optional<std::string> id;
    std::optional<std::string> comment;
};

// One fill: the opening or the closing of a trade.
struct TradeEvent {
    std::optional<std::string> id;  // the tag of the order that caused the fill
    std::optional<std::string> comment;
    std::uint64_t order_bar_index = 0;
    std::uint64_t fill_bar_index = 0;
    double price = nan_value;
};

// One position, opened by one fill and closed by another.
struct Trade {
    std::optional<TradeEvent> entry;
    std::optional<TradeEvent> exit;
    double size = 0.0;       // signed contracts: positive long, negative short
    double pnl = nan_value;  // NaN until first valued or closed

    bool is_active() const noexcept { return entry.has_value() && !exit.has_value(); }
    bool is_closed() const noexcept { return exit.has_value(); }
};

enum class TradeDirection : std::int8_t { Long = 1, Short = -1 };

// Long for a size of 0.0 or -0.0 too; a NaN size is not >= 0 and reads Short.
inline TradeDirection trade_direction(double size) noexcept {
    return size >= 0.0 ? TradeDirection::Long : TradeDirection::Short;
}

struct TradeError {
    enum class Kind : std::uint8_t { NotEntered, NotActive, Closed, AlreadyEntered, AlreadyClosed, InvalidTradeSize };
    Kind kind;
    double size = nan_value;  // carried by InvalidTradeSize only

    static TradeError not_active() noexcept { return TradeError{Kind::NotActive}; }
    static TradeError invalid_trade_size(double size) noexcept { return TradeError{Kind::InvalidTradeSize, size}; }

    // "NotActive", "InvalidTradeSize(NaN)", ...
    std::string text() const;
};

// The outcome of an engine step on trades: empty on success.
using TradeStatus = std::optional<TradeError>;

}  // namespace vuzad
