#pragma once
// The instrument traded: identifiers, asset class and trading constants.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "market/ohlcv_bar.hpp"

namespace vuzad {

struct SymKind {
    enum class Kind : std::uint8_t { Stock, Future, Option, Forex, Crypto, Unknown, Other };
    Kind kind = Kind::Unknown;
    std::string other;  // the text carried by `Other`

    // One of the six words (exact, case-sensitive) gives its variant; any
    // other text, the empty one included, is `Other` carrying it unchanged.
    static SymKind from_text(const std::string& text);
    static SymKind of_other(std::string text) { return SymKind{Kind::Other, std::move(text)}; }
    std::string to_text() const;
    std::string debug_text() const;
};

// A plain value: every holder has its own copy, and no field is validated.
// NaN in a number field means "not set".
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

    Sym clone() const { return *this; }

    // "Sym(ticker_id=..., id=..., kind=...)"; the other fields do not appear.
    std::string debug_text() const;

    // The built-in crypto instruments, built anew on every call.
    static Sym btc_usd();
    static Sym eth_usd();
    static Sym sol_usd();
    static Sym doge_usd();
};

// A text in double quotes with the escapes of debug texts: \" \\ \n \r \t \0,
// and "\u{<hex>}" for characters that are not printable or that extend a
// grapheme cluster.
std::string text_debug_text(std::string_view text);
// "None" or "Some(" + the text's debug text + ")".
std::string optional_text_debug_text(const std::optional<std::string>& text);

}  // namespace vuzad
