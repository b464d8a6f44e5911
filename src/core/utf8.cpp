/*
 * Decodes one UTF-8 code point from the front of a string and checks it strictly.
 */
#include "core/utf8.hpp"

namespace vuzad {
namespace {

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

CodePoint decode_utf8(std::string_view text) {
    // Precondition: `text` is non-empty.
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) return {lead, 1};
    // 0xC0 and 0xC1 lead only overlong two-byte forms; above 0xF4 the value would exceed U+10FFFF.
    if (lead < 0xC2 || lead > 0xF4) return {replacement_character, 1};
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // Smallest value of each length: anything below is an overlong form.
    constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    // Keeps the lead's payload bits: the mask is 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. For C3
    // A9, (3 << 6) | 0x29 = 0xE9 over 2 bytes.
    char32_t value = lead & (0x7Fu >> length);
    // Every failure consumes one byte, so a caller can resume at the next byte.
    if (text.size() < length) return {replacement_character, 1};
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (!is_continuation(b)) return {replacement_character, 1};
        value = (value << 6) | (b & 0x3Fu);
    }
    const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    if (value < least[length] || value > 0x10FFFF || surrogate) return {replacement_character, 1};
    return {value, length};
}

}  // namespace vuzad
