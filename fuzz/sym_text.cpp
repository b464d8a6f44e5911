// Symbol text. An asset-class text reads back unchanged; a debug text is
// valid UTF-8 in double quotes, and undoing its escapes gives the text back
// with each malformed byte replaced by U+FFFD.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/utf8.hpp"
#include "market/sym.hpp"
#include "support.hpp"

namespace {

using vuzad::fuzz::append_utf8;
using vuzad::fuzz::check;

// The text with every malformed byte read as U+FFFD.
std::string lossy(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        const vuzad::CodePoint cp = vuzad::decode_utf8(text);
        append_utf8(out, cp.value);
        text.remove_prefix(cp.length);
    }
    return out;
}

bool valid_utf8(std::string_view text) {
    while (!text.empty()) {
        const vuzad::CodePoint cp = vuzad::decode_utf8(text);
        if (cp.value == vuzad::replacement_character && cp.length == 1) return false;
        text.remove_prefix(cp.length);
    }
    return true;
}

// The text inside a debug text's quotes with its escapes undone; nothing when
// it is not in quotes or holds an escape that the debug form does not write.
std::optional<std::string> unescape(std::string_view debug) {
    if (debug.size() < 2 || debug.front() != '"' || debug.back() != '"') return std::nullopt;
    std::string_view body = debug.substr(1, debug.size() - 2);
    std::string out;
    while (!body.empty()) {
        const char c = body.front();
        body.remove_prefix(1);
        if (c == '"') return std::nullopt;  // a quote inside is always escaped
        if (c != '\\') {
            out += c;
            continue;
        }
        if (body.empty()) return std::nullopt;
        const char e = body.front();
        body.remove_prefix(1);
        switch (e) {
            case '"':
                out += '"';
                continue;
            case '\\':
                out += '\\';
                continue;
            case 'n':
                out += '\n';
                continue;
            case 'r':
                out += '\r';
                continue;
            case 't':
                out += '\t';
                continue;
            case '0':
                out += '\0';
                continue;
            case 'u':
                break;
            default:
                return std::nullopt;
        }
        const std::size_t close = body.find('}');
        if (body.empty() || body.front() != '{' || close == std::string_view::npos || close < 2 || close > 7) {
            return std::nullopt;
        }
        char32_t value = 0;
        for (const char h : body.substr(1, close - 1)) {
            const bool digit = h >= '0' && h <= '9';
            const bool lower = h >= 'a' && h <= 'f';
            if (!digit && !lower) return std::nullopt;
            value = value * 16 + static_cast<char32_t>(digit ? h - '0' : h - 'a' + 10);
        }
        append_utf8(out, value);
        body.remove_prefix(close + 1);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    check(vuzad::SymKind::from_text(text).to_text() == text, "an asset-class text reads back unchanged");

    const std::string debug = vuzad::text_debug_text(text);
    check(valid_utf8(debug), "a debug text is valid UTF-8");
    const std::optional<std::string> back = unescape(debug);
    check(back.has_value(), "a debug text is quoted and uses only its own escapes");
    check(*back == lossy(text), "undoing the escapes gives the text back");
    return 0;
}
