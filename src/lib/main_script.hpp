#pragma once
// The main body of the compiled script, in the shape of an indicator section.
#include <array>

#include "market/ctx.hpp"
#include "runtime/ctx.hpp"
#include "runtime/params.hpp"

namespace vuzad::lib {

// main: the script body is empty, so an evaluation is the bar refresh alone,
// and no alert is ever raised: its `collect` reports an empty alert list.
struct Incr_fn_main_975405 : rt::Script<> {
    static constexpr const char* name = "Incr_fn_main_975405";
    static constexpr std::array<rt::ParamDecl, 0> params{};
    static constexpr std::array<const char*, 0> results{};
    static constexpr rt::About about{
        .computes = "The compiled script's own main body, which is empty: an evaluation only reads the bar.",
        .warmup = "none",
        .na = "none",
    };
    using Script::Script;

    void eval(const rt::BarRef& bar) { sc.advance_bar(bar); }
};

}  // namespace vuzad::lib
