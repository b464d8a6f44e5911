#pragma once
// The declared interface of an indicator: one row per parameter of its
// `eval` (keyword, kind, default, meaning) and what its reference says of
// it. The indicator protocol resolves every option from these rows before
// `eval` runs, and the reference generator reads the same rows
// (tools/describe_indicators.cpp), so each default is written once.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <tuple>
#include <type_traits>

#include "runtime/series.hpp"

namespace vuzad::rt {

// How a parameter is taken, and so what `eval` receives for it:
//   Series     a float per bar (double, NaN where omitted)
//   Condition  a bool per bar (Bool3, na where omitted or None)
//   Value      one float for every bar (double, NaN where omitted)
//   Int        an int option (OptInt)
//   Float      a float option (double)
//   Bool       a bool option (Bool3)
// An option omitted or given as None takes its declared default, or is na
// where it has none.
enum class ParamKind : std::uint8_t { Series, Condition, Value, Int, Float, Bool };

// An option declared without a default: omitted, it is na.
struct NoDefault {};
inline constexpr NoDefault no_default{};

struct ParamDecl {
    const char* keyword;
    ParamKind kind;
    // Options only: whether there is a default, and the one of the kind's type.
    bool has_default = false;
    std::int64_t int_default = 0;
    double float_default = 0.0;
    bool bool_default = false;
    // One line for the reference: what the parameter is.
    const char* meaning = "";
};

constexpr ParamDecl series_input(const char* keyword, const char* meaning) {
    return {.keyword = keyword, .kind = ParamKind::Series, .meaning = meaning};
}
constexpr ParamDecl condition_input(const char* keyword, const char* meaning) {
    return {.keyword = keyword, .kind = ParamKind::Condition, .meaning = meaning};
}
constexpr ParamDecl float_value(const char* keyword, const char* meaning) {
    return {.keyword = keyword, .kind = ParamKind::Value, .meaning = meaning};
}
constexpr ParamDecl int_option(const char* keyword, std::int64_t def, const char* meaning) {
    return {.keyword = keyword, .kind = ParamKind::Int, .has_default = true, .int_default = def, .meaning = meaning};
}
constexpr ParamDecl int_option(const char* keyword, NoDefault, const char* meaning) {
    return {.keyword = keyword, .kind = ParamKind::Int, .meaning = meaning};
}
constexpr ParamDecl float_option(const char* keyword, double def, const char* meaning) {
    return {
        .keyword = keyword, .kind = ParamKind::Float, .has_default = true, .float_default = def, .meaning = meaning};
}
constexpr ParamDecl bool_option(const char* keyword, bool def, const char* meaning) {
    return {.keyword = keyword, .kind = ParamKind::Bool, .has_default = true, .bool_default = def, .meaning = meaning};
}

// The meanings that most indicators' source and window length share.
inline constexpr const char* source_meaning = "the source value, usually the close";
inline constexpr const char* length_meaning = "window length in bars";

// What `eval` receives for a parameter of kind K.
template <ParamKind K>
using EvalParam =
    std::conditional_t<K == ParamKind::Int, OptInt,
                       std::conditional_t<K == ParamKind::Condition || K == ParamKind::Bool, Bool3, double>>;

// Option I of indicator T as `eval` receives it when omitted or None: the
// declared default, or na without one.
template <class T, std::size_t I>
struct Option {
    static constexpr ParamDecl D = T::params[I];
    static_assert(D.kind == ParamKind::Int || D.kind == ParamKind::Float || D.kind == ParamKind::Bool);
    using Type = EvalParam<D.kind>;
    static constexpr Type omitted() noexcept {
        if constexpr (D.kind == ParamKind::Int) {
            return D.has_default ? OptInt{D.int_default} : std::nullopt;
        } else if constexpr (D.kind == ParamKind::Float) {
            return D.has_default ? D.float_default : std::numeric_limits<double>::quiet_NaN();
        } else {
            return D.has_default ? bool3(D.bool_default) : Bool3::Na;
        }
    }
};

// What the reference says of a class beyond its parameters, a line each:
// what it computes, the evaluation of its first value, when it gives na, and
// what a NaN input (for a class that reads the bar, a bar with NaN prices, as
// a gap in the data leaves it) does to the values after it: which bars are
// NaN, what the first value after it is and how long the gap shows
// (tests/test_missing_values.py holds each family to it).
struct About {
    const char* computes = "";
    const char* warmup = "";
    const char* na = "";
    const char* missing = "";
};

// The shape of an indicator's `eval(bar, params...)`.
template <class F>
struct EvalOf;
template <class R, class C, class B, class... A>
struct EvalOf<R (C::*)(B, A...)> {
    using Ret = R;
    static constexpr std::size_t arity = sizeof...(A);
    template <std::size_t I>
    using Param = std::tuple_element_t<I, std::tuple<A...>>;
};

}  // namespace vuzad::rt
