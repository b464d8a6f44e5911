#pragma once
// The main body of the compiled script, in the shape of an indicator section.
#include "core/text.hpp"
#include "market/ctx.hpp"
#include "runtime/alert.hpp"
#include "runtime/ctx.hpp"

namespace vuzad::lib {

// main: the script body is empty, so an evaluation is the bar refresh alone,
// and no alert is ever raised.
struct Incr_fn_main_975405 : rt::Script<> {
    static constexpr const char* name = "Incr_fn_main_975405";
    static constexpr Text params = "";
    using Script::Script;

    void eval(const rt::BarRef& bar, rt::Alerts&) { sc.advance_bar(bar); }
};

}  // namespace vuzad::lib
