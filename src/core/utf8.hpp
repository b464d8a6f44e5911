#pragma once
// Decoding UTF-8 one code point at a time, for the display width of console
// text and for the escapes of a symbol's debug text.
#include <cstddef>
#include <string_view>

namespace vuzad {

// The first code point of non-empty `text` and its length in bytes; a malformed
// or truncated sequence reads as U+FFFD over one byte.
struct CodePoint {
    char32_t value;
    std::size_t length;
};
CodePoint decode_utf8(std::string_view text);

inline constexpr char32_t replacement_character = 0xFFFD;

}  // namespace vuzad
