/*
 * The description of a traded instrument, meaning its identifiers, asset class and the constants
 * used when trading it.
 */
#pragma once
// The instrument traded: identifiers, asset class and trading constants.
#include <optional>
#include <string>

#include "core/ohlcv_bar.hpp"

namespace vuzad {

// `other` is meaningful only when `kind` is `Other`.
struct SymKind {
    enum class Kind : std::uint8_t { Stock, Future, Option, Forex, Crypto, Unknown, Other };
    Kind kind = Kind::Unknown;
    std::string other;  // the text carried by `Other`

    static SymKind from_text(const std::string& text);
    std::string to_text() const;
    std::string debug_text() const;
};

// Text fields are optional and numeric fields start as NaN, so a value that is not known stays
// distinguishable from a real zero.
struct Sym {
    std::optional<std::string> id;
    std::optional<std::string> ticker_id;
    SymKind kind;
    double min_tick = nan_value;
    double min_qty = nan_value;
    std::optional<std::string> prefix;
    std::optional<std::string> currency;
    std::optional<std::string> base_currency;
    std::optional<std::string> ticker;
    std::optional<std::string> country;
    double price_scale = nan_value;
    double point_value = nan_value;
    std::optional<std::string> metadata;

    std::string debug_text() const;
};

}  // namespace vuzad
