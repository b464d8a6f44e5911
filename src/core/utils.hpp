#pragma once
// Text forms shared by debug texts, reports and messages.
#include <string>
#include <string_view>
#include <vector>

namespace vuzad {

// Debug form: "NaN", "inf", "-inf"; positional with the fewest round-trip digits
// and at least one decimal ("1.0", "-0.0") when the value is 0 or its
// magnitude lies in [1e-4, 1e16); otherwise scientific ("1e16", "1.5e-5").
std::string float_debug_text(double v);

// Report form: the shortest positional text that reads back as the same
// value, without exponent and without a trailing ".0" (1000.0 gives "1000").
std::string float_plain_text(double v);

// Exactly `decimals` decimals, rounded, no padding; NaN and infinities as above.
std::string float_fixed_text(double v, int decimals);

// The pieces in order with `separator` between each two.
std::string joined(const std::vector<std::string>& pieces, std::string_view separator);

}  // namespace vuzad
