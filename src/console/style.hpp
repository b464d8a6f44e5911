#pragma once
// The console on standard output: whether it takes styles, how wide it is, and
// the styles themselves (bold and foreground colours as ANSI SGR sequences).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vuzad::console {

enum class Colour { red, green, white };

struct Style {
    bool bold = false;
    std::optional<Colour> colour{};
};

// Whether standard output gets styles. NO_COLOR (non-empty) turns them off;
// CLICOLOR_FORCE (non-empty, not "0") turns them on even off a terminal;
// otherwise only a terminal gets them, and not with CLICOLOR "0", nor with TERM
// unset, empty or "dumb" unless COLORTERM announces colour support.
bool styles_enabled();

// Columns of the terminal on standard output, else the positive integer in
// COLUMNS, else 80.
std::size_t console_width();

// `text` wrapped in the style's escape sequences, or `text` itself when
// `styled` is false, the style is plain or the text is empty.
std::string apply(const Style& style, std::string_view text, bool styled = styles_enabled());

}  // namespace vuzad::console
