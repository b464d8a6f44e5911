#pragma once
// Terminal display width of UTF-8 text: wide and fullwidth characters take two
// columns, combining marks, format and control characters none, and a grapheme
// cluster is approximated as a base character with the combining marks,
// variation selectors, emoji modifiers and zero-width-joined characters after it.
#include <cstddef>
#include <string_view>

namespace vuzad::console {

// The first grapheme cluster of non-empty `text`: its length in bytes and its
// width in columns.
struct Cluster {
    std::size_t length;
    std::size_t width;
};
Cluster first_cluster(std::string_view text);

std::size_t display_width(std::string_view text);

}  // namespace vuzad::console
