/*
 * Out-of-line `eval` overloads that take an `rt::IntParam` length. Each one appends the input to
 * `src` and advances the script context. It then resolves the length and runs the call-site
 * records in the same order as the header's overloads.
 */
#include "indicators/basic/averages.hpp"

namespace vuzad::ind {

double Incr_fn_sma_37499f::eval(const rt::BarRef& bar, double src_value, rt::IntParam length) {
    src.push(src_value);
    sc.advance_bar(bar);
    // The 14 given to `resolve` matches the parameter's default in `params`.
    return sma.sma(src, length.resolve(14));
}

double Incr_fn_ema_c28ced::eval(const rt::BarRef& bar, double src_value, rt::IntParam length) {
    src.push(src_value);
    sc.advance_bar(bar);
    return ema.ema(src, length.resolve(14));
}

double Incr_fn_rma_453938::eval(const rt::BarRef& bar, double src_value, rt::IntParam length) {
    src.push(src_value);
    sc.advance_bar(bar);
    return rma.rma(src, length.resolve(14));
}

double Incr_fn_dema_14e0a8::eval(const rt::BarRef& bar, double src_value, rt::IntParam length) {
    src.push(src_value);
    sc.advance_bar(bar);
    // `e1` must hold this evaluation's `v1` at offset 0 before `ema2` reads it, because the
    // averages read `x.get(0)`.
    e1.carry_forward();
    const rt::OptInt n = length.resolve(9);
    const double v1 = ema1.ema(src, n);
    e1.set(v1);
    const double v2 = ema2.ema(e1, n);
    // For example, v1 = 10 and v2 = 9 give 11, which is the first average pushed further by its
    // own lag.
    return (v1 + v1) - v2;
}

double Incr_fn_tema_ffd21b::eval(const rt::BarRef& bar, double src_value, rt::IntParam length) {
    src.push(src_value);
    sc.advance_bar(bar);
    // Both intermediate series are readied before any average runs, and each is set before the
    // next average reads it.
    e1.carry_forward();
    e2.carry_forward();
    const rt::OptInt n = length.resolve(9);
    const double v1 = ema1.ema(src, n);
    e1.set(v1);
    const double v2 = ema2.ema(e1, n);
    e2.set(v2);
    const double v3 = ema3.ema(e2, n);
    // For example, v1 = 10, v2 = 9 and v3 = 8.5 give 3 * 1 + 8.5 = 11.5.
    return (3.0 * v1 - 3.0 * v2) + v3;
}

}  // namespace vuzad::ind
