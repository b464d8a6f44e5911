/*
 * Combines two bars into one and renders a bar as debug text. merge takes each output field from
 * one side or both, judged field by field, with no state shared between calls.
 */
#include "market/ohlcv_bar.hpp"

#include "core/utils.hpp"

namespace vuzad {

namespace {

// std::optional orders an absent value below every present one, as bars need.
bool keeps_receiver_high(double mine, double theirs) { return !std::isnan(mine) && !(theirs > mine); }
bool keeps_receiver_low(double mine, double theirs) { return !std::isnan(mine) && !(theirs < mine); }

}  // namespace

OhlcvBar OhlcvBar::merge(const OhlcvBar& other) const {
    OhlcvBar out;
    // The strict < gives a tie to *this, and an absent open_time beats a present one: with this at
    // 10:00 and other absent, other's open side is taken.
    const OhlcvBar& open_side = other.open_time < open_time ? other : *this;
    out.open_time = open_side.open_time;
    out.open = open_side.open;
    // Under >, a present close_time beats an absent one, so a bar with no close time yields to one
    // that has it.
    const OhlcvBar& close_side = other.close_time > close_time ? other : *this;
    out.close_time = close_side.close_time;
    out.close = close_side.close;
    // With high 5 against NaN, 5 is kept; NaN against 7 gives 7; when both are NaN the result is
    // NaN.
    out.high = keeps_receiver_high(high, other.high) ? high : other.high;
    out.low = keeps_receiver_low(low, other.low) ? low : other.low;
    // NaN on either side makes the summed volume NaN.
    out.volume = volume + other.volume;
    return out;
}

std::string optional_instant_debug_text(const std::optional<Instant>& t) {
    return t ? "Some(" + instant_text(*t) + ")" : "None";
}

std::string OhlcvBar::debug_text() const {
    return "OhlcvBar { open_time: " + optional_instant_debug_text(open_time) +
           ", close_time: " + optional_instant_debug_text(close_time) + ", open: " + float_debug_text(open) +
           ", high: " + float_debug_text(high) + ", low: " + float_debug_text(low) +
           ", close: " + float_debug_text(close) + ", volume: " + float_debug_text(volume) + " }";
}

}  // namespace vuzad
