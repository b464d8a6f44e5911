#include "console/width.hpp"

#include <algorithm>
#include <span>

#include "core/utf8.hpp"

namespace vuzad::console {
namespace {

struct CodeRange {
    char32_t first;
    char32_t last;
};

#include "display_width_table.inc"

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

}  // namespace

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
