/*
 * Maps SymKind variants to and from their text and debug words through one table, renders text as
 * quoted, escaped debug strings, and builds the built-in crypto instruments. name_of and from_text
 * both search kind_names, which has no Other row, so Other falls back to the text it carries.
 * text_debug_text decodes UTF-8 one code point at a time and uses needs_escape and
 * append_code_escape for characters that would not show plainly.
 */
#include "market/sym.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <span>
#include <utility>

#include "core/utf8.hpp"

namespace vuzad {

namespace {

struct KindName {
    SymKind::Kind kind;
    const char* text;   // the text form, also what `from_text` accepts
    const char* debug;  // the debug form
};

// Only the six named variants have rows, so name_of returns nullptr for Other. "unknown" parses to
// Unknown, not to Other.
constexpr std::array<KindName, 6> kind_names{{
    {SymKind::Kind::Stock, "stock", "Stock"},
    {SymKind::Kind::Future, "future", "Future"},
    {SymKind::Kind::Option, "option", "Option"},
    {SymKind::Kind::Forex, "forex", "Forex"},
    {SymKind::Kind::Crypto, "crypto", "Crypto"},
    {SymKind::Kind::Unknown, "unknown", "Unknown"},
}};

const KindName* name_of(SymKind::Kind kind) {
    const auto it =
        std::find_if(kind_names.begin(), kind_names.end(), [&](const KindName& n) { return n.kind == kind; });
    return it == kind_names.end() ? nullptr : &*it;
}

struct EscapeRange {
    char32_t first;
    char32_t last;
};

#include "text_escape_table.inc"

// Not printable, or a grapheme extender that would fuse with what precedes it.
bool needs_escape(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return false;
    const std::span<const EscapeRange> ranges(escaped_ranges);
    const auto after =
        std::upper_bound(ranges.begin(), ranges.end(), c, [](char32_t v, const EscapeRange& r) { return v < r.first; });
    // upper_bound finds the first range starting after c, so the range before it is the last one
    // starting at or before c. This needs escaped_ranges sorted by first and not overlapping. With
    // ranges {10,20} and {30,40}, 35 falls in the second and 25 in neither.
    return after != ranges.begin() && c <= std::prev(after)->last;
}

void append_code_escape(std::string& out, char32_t c) {
    char digits[8];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), static_cast<std::uint32_t>(c), 16).ptr;
    out += "\\u{";
    out.append(digits, end);
    out += '}';
}

// One built-in crypto instrument quoted in US dollars.
Sym crypto_usd(const char* prefix, const char* base, double min_tick, double min_qty, double price_scale) {
    const std::string ticker = std::string(base) + "USD";
    const std::string ticker_id = std::string(prefix) + ":" + ticker;
    Sym s;
    // The id is the ticker_id with a fixed prefix, and the ticker_id for btc_usd is
    // BITSTAMP:BTCUSD. country and metadata stay unset.
    s.id = "VUZAD__" + ticker_id;
    s.ticker_id = ticker_id;
    s.kind = SymKind{SymKind::Kind::Crypto, {}};
    s.min_tick = min_tick;
    s.min_qty = min_qty;
    s.prefix = prefix;
    s.currency = "USD";
    s.base_currency = base;
    s.ticker = ticker;
    s.price_scale = price_scale;
    s.point_value = 1.0;
    return s;
}

}  // namespace

SymKind SymKind::from_text(const std::string& text) {
    for (const KindName& n : kind_names) {
        if (text == n.text) return SymKind{n.kind, {}};
    }
    return of_other(text);
}

std::string SymKind::to_text() const {
    if (const KindName* n = name_of(kind)) return n->text;
    // Round trip: an Other holding one of the six words, such as "stock", comes back from
    // from_text as that variant.
    return other;
}

std::string SymKind::debug_text() const {
    if (const KindName* n = name_of(kind)) return n->debug;
    return "Other(" + text_debug_text(other) + ")";
}

std::string Sym::debug_text() const {
    return "Sym(ticker_id=" + optional_text_debug_text(ticker_id) + ", id=" + optional_text_debug_text(id) +
           ", kind=" + kind.debug_text() + ")";
}

// In all four instruments, price_scale is the reciprocal of min_tick.
Sym Sym::btc_usd() { return crypto_usd("BITSTAMP", "BTC", 1.0, 0.000001, 1.0); }
Sym Sym::eth_usd() { return crypto_usd("BITSTAMP", "ETH", 0.1, 0.0001, 10.0); }
Sym Sym::sol_usd() { return crypto_usd("BINANCE", "SOL", 0.01, 0.001, 100.0); }
Sym Sym::doge_usd() { return crypto_usd("BINANCE", "DOGE", 0.0001, 0.001, 10000.0); }

std::string text_debug_text(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    while (!text.empty()) {
        const CodePoint cp = decode_utf8(text);
        // The original bytes are kept, so a character that needs no escape is copied as written
        // rather than re-encoded.
        const std::string_view source = text.substr(0, cp.length);
        text.remove_prefix(cp.length);
        switch (cp.value) {
            case '"':
                out += "\\\"";
                // continue leaves the switch and moves to the next code point, skipping the escape
                // test below.
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            case '\0':
                out += "\\0";
                continue;
            default:
                break;
        }
        // A malformed byte is written as the replacement character's escape,
        // so that the debug text itself is always valid UTF-8.
        const bool malformed = cp.value == replacement_character && cp.length == 1;
        if (malformed || needs_escape(cp.value)) {
            append_code_escape(out, cp.value);
        } else {
            out += source;
        }
    }
    out += '"';
    return out;
}

std::string optional_text_debug_text(const std::optional<std::string>& text) {
    return text ? "Some(" + text_debug_text(*text) + ")" : std::string("None");
}

}  // namespace vuzad
