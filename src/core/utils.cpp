/*
 * Formats doubles as text for debug output, reports and fixed-decimal output, and joins strings.
 * The three float forms share one text for NaN and the infinities. They differ only in how finite
 * values are laid out.
 */
#include "core/utils.hpp"

#include <charconv>
#include <cmath>

namespace vuzad {

namespace {

// Only NaN is unordered, so here the sign alone picks between "inf" and "-inf".
const char* non_finite_text(double v) {
    if (std::isnan(v)) return "NaN";
    return v > 0 ? "inf" : "-inf";
}

// Without a precision, `to_chars` writes the shortest form that reads back as the same double.
std::string chars(double v, std::chars_format fmt) {
    // Enough for the longest fixed form of a double (about 330 characters).
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, fmt);
    return std::string(buf, r.ptr);
}

}  // namespace

std::string float_debug_text(double v) {
    if (!std::isfinite(v)) return non_finite_text(v);
    const double mag = std::fabs(v);
    // Zero takes the positional path, so -0.0 becomes "-0" and then "-0.0".
    if (v == 0.0 || (mag >= 1e-4 && mag < 1e16)) {
        std::string s = chars(v, std::chars_format::fixed);
        // A whole number such as 1000 comes out as "1000", so ".0" is added.
        if (s.find('.') == std::string::npos) s += ".0";
        return s;
    }
    std::string s = chars(v, std::chars_format::scientific);  // "1.5e-05", "1e+16"
    // Trims the exponent: "1.5e-05" keeps the '-' and drops the zero, giving "1.5e-5"; "1e+16"
    // drops the '+', giving "1e16".
    const auto e = s.find('e');
    std::string exponent = s.substr(e + 1);
    const bool negative = exponent[0] == '-';
    std::size_t first = (exponent[0] == '-' || exponent[0] == '+') ? 1 : 0;
    while (first + 1 < exponent.size() && exponent[first] == '0') ++first;
    return s.substr(0, e + 1) + (negative ? "-" : "") + exponent.substr(first);
}

std::string float_plain_text(double v) {
    if (!std::isfinite(v)) return non_finite_text(v);
    return chars(v, std::chars_format::fixed);
}

std::string float_fixed_text(double v, int decimals) {
    if (!std::isfinite(v)) return non_finite_text(v);
    char buf[400];
    // Rounds to exactly `decimals` places, so 2.345 with 1 gives "2.3".
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

// An empty list gives an empty string, and a single piece is returned with no separator.
std::string joined(const std::vector<std::string>& pieces, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) text += separator;
        text += pieces[i];
    }
    return text;
}

}  // namespace vuzad
