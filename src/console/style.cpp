/*
 * Decides from the environment and standard output whether escape sequences are written, finds the
 * console width, and wraps text in SGR sequences. Because `apply` reads `styles_enabled` only
 * through its default argument, a caller that renders many pieces can decide once and pass the
 * flag.
 */
#include "console/style.hpp"

#include <sys/ioctl.h>
#include <unistd.h>
#include <charconv>
#include <cstdlib>

namespace vuzad::console {
namespace {

std::string_view env(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string_view() : std::string_view(value);
}

std::string_view sgr_code(Colour colour) {
    switch (colour) {
        case Colour::red:
            return "31";
        case Colour::green:
            return "32";
        case Colour::white:
            return "37";
    }
    // Reached only for a value outside the enumerators; 39 is the SGR code for the default
    // foreground colour.
    return "39";
}

}  // namespace

bool styles_enabled() {
    if (!env("NO_COLOR").empty()) return false;
    std::string_view force = env("CLICOLOR_FORCE");
    if (!force.empty() && force != "0") return true;
    // CLICOLOR "0" is checked only after CLICOLOR_FORCE, so a forced setting wins over it.
    if (isatty(STDOUT_FILENO) == 0 || env("CLICOLOR") == "0") return false;
    if (!env("COLORTERM").empty()) return true;
    std::string_view term = env("TERM");
    return !term.empty() && term != "dumb";
}

std::size_t console_width() {
    winsize size{};
    // The terminal's own size wins over COLUMNS; a reported width of 0 falls through to COLUMNS.
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    const std::string_view columns = env("COLUMNS");
    std::size_t width = 0;
    const auto [end, error] = std::from_chars(columns.data(), columns.data() + columns.size(), width);
    // All of COLUMNS must parse as a positive number: "120x" or "0" gives 80.
    if (error == std::errc() && end == columns.data() + columns.size() && width > 0) return width;
    return 80;
}

std::string apply(const Style& style, std::string_view text, bool styled) {
    if (!styled || text.empty() || (!style.bold && !style.colour)) return std::string(text);
    std::string out = "\x1b[";
    // Bold with a colour joins the codes, so bold red "hi" becomes "\x1b[1;31mhi\x1b[0m".
    if (style.bold) out += style.colour ? "1;" : "1";
    if (style.colour) out += sgr_code(*style.colour);
    out += 'm';
    out += text;
    // Code 0 resets every attribute, so an enclosing style is not restored after nested text.
    out += "\x1b[0m";
    return out;
}

}  // namespace vuzad::console
