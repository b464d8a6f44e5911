#pragma once
// A string usable as a template argument, and as a constant that a template
// reads at compile time.
#include <algorithm>
#include <cstddef>
#include <string_view>

namespace vuzad {

template <std::size_t N>
struct Text {
    char chars[N]{};
    constexpr Text(const char (&s)[N]) { std::copy_n(s, N, chars); }
    constexpr std::string_view view() const { return {chars, N - 1}; }
    constexpr const char* c_str() const { return chars; }
};

}  // namespace vuzad
