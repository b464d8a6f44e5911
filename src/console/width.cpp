#include "console/width.hpp"

#include <algorithm>
#include <span>

namespace vuzad::console {
namespace {

struct CodeRange {
    char32_t first;
    char32_t last;
};

#include "display_width_table.inc"

constexpr char32_t replacement_character = 0xFFFD;
constexpr char32_t zero_width_joiner = 0x200D;
// Variation selector 16 asks for the emoji presentation, which is two columns wide.
constexpr char32_t emoji_presentation_selector = 0xFE0F;
constexpr CodeRange emoji_modifiers{0x1F3FB, 0x1F3FF};

bool contains(std::span<const CodeRange> ranges, char32_t c) {
    auto after =
        std::upper_bound(ranges.begin(), ranges.end(), c, [](char32_t v, const CodeRange& r) { return v < r.first; });
    return after != ranges.begin() && c <= std::prev(after)->last;
}

bool is_zero_width(char32_t c) { return contains(zero_width_ranges, c); }

std::size_t char_width(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return 1;
    if (is_zero_width(c)) return 0;
    return contains(wide_ranges, c) ? 2 : 1;
}

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

CodePoint decode_utf8(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) return {lead, 1};
    if (lead < 0xC2 || lead > 0xF4) return {replacement_character, 1};
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // Smallest value of each length: anything below is an overlong form.
    constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    char32_t value = lead & (0x7Fu >> length);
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

Cluster first_cluster(std::string_view text) {
    const CodePoint base = decode_utf8(text);
    std::size_t length = base.length;
    std::size_t width = char_width(base.value);
    // A joiner binds the next character into an emoji sequence, which shows as
    // one emoji; after a narrow base it is only a hint to shaping (as in Indic
    // conjuncts) and the next character starts a cluster of its own.
    bool joined = false;
    while (length < text.size()) {
        const CodePoint next = decode_utf8(text.substr(length));
        if (joined) {
            joined = false;
        } else if (next.value == zero_width_joiner) {
            joined = width == 2;
        } else if (next.value == emoji_presentation_selector) {
            width = 2;
        } else if (!is_zero_width(next.value) &&
                   !(next.value >= emoji_modifiers.first && next.value <= emoji_modifiers.last)) {
            break;
        }
        length += next.length;
    }
    return {length, width};
}

std::size_t display_width(std::string_view text) {
    std::size_t width = 0;
    while (!text.empty()) {
        const Cluster cluster = first_cluster(text);
        width += cluster.width;
        text.remove_prefix(cluster.length);
    }
    return width;
}

}  // namespace vuzad::console
