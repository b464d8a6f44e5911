#pragma once
// The one parameter-kind system of every native callable: methods,
// functions, constructors, setters and the indicator protocol's `next` and
// `collect`.
//
// The native parameter's type says what kind of parameter it is: `Arg<A>`
// gives how an argument converts (`convert`), what an omitted one holds
// (`missing`, a fault where the parameter is required), how the text
// signature shows it (`shown`, empty: required) and what the native function
// receives (`unwrap`). A new kind is a specialisation of `Arg`; the binder,
// the conversion, the default and the text signature all follow from it.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "py/args.hpp"
#include "py/convert.hpp"
#include "py/error.hpp"
#include "py/instance.hpp"

namespace vuzad::py {

template <class T>
constexpr bool is_optional = false;
template <class T>
constexpr bool is_optional<std::optional<T>> = true;

// A parameter whose default `Value` applies only when it is omitted: a given
// value, None included, is converted as T. The text signature shows the
// default as Python writes it. `Value` is any constant that T holds exactly
// (a whole-valued float default is written as an int: a floating-point
// template argument is not accepted by every compiler).
template <class T, auto Value>
struct Default {
    static_assert(static_cast<decltype(Value)>(static_cast<T>(Value)) == Value, "the default must convert exactly");
    T value;
};

[[noreturn]] inline void raise_missing_argument() { raise_fault("an argument without a default was not given"); }

// A value of T: required, or None when T is an optional.
template <class A>
struct Arg {
    using Holder = std::remove_cvref_t<A>;
    static Holder convert(PyObject* o) { return from_py<Holder>(o); }
    static Holder missing() {
        if constexpr (is_optional<Holder>) {
            return Holder{std::nullopt};
        } else {
            raise_missing_argument();
        }
    }
    static std::string shown() { return is_optional<Holder> ? "None" : ""; }
    static decltype(auto) unwrap(Holder& h) { return std::move(h); }
};

template <class T, auto Value>
struct Arg<Default<T, Value>> {
    using Holder = Default<T, Value>;
    static Holder convert(PyObject* o) { return Holder{from_py<T>(o)}; }
    static Holder missing() { return Holder{static_cast<T>(Value)}; }
    static std::string shown() {
        Ref text = checked(PyObject_Repr(to_py(static_cast<T>(Value)).get()));
        return from_py<std::string>(text.get());
    }
    static Holder unwrap(Holder& h) { return std::move(h); }
};

// A library object, borrowed shared for the call.
template <Bound U>
struct Arg<const U&> {
    using Holder = Shared<U>;
    static Holder convert(PyObject* o) { return Holder(o); }
    static Holder missing() { raise_missing_argument(); }
    static std::string shown() { return ""; }
    static const U& unwrap(Holder& h) { return h.get(); }
};

// A library object, borrowed exclusively for the call.
template <Bound U>
struct Arg<U&> {
    using Holder = Exclusive<U>;
    static Holder convert(PyObject* o) { return Holder(o); }
    static Holder missing() { raise_missing_argument(); }
    static std::string shown() { return ""; }
    static U& unwrap(Holder& h) { return h.get(); }
};

// The value `convert()` makes of the argument `name`; its TypeError becomes
// "argument '<name>': ..." with the original as the cause.
template <class F>
decltype(auto) convert_named(const char* name, F&& convert) {
    try {
        return convert();
    } catch (...) {
        rethrow_for_argument(name);
    }
}

// The holder of one argument (`o` null: omitted).
template <class A>
typename Arg<A>::Holder convert_argument(PyObject* o, const char* name) {
    if (o == nullptr) return Arg<A>::missing();
    return convert_named(name, [&] { return Arg<A>::convert(o); });
}

// The holders of the bound arguments, converted in parameter order (braced
// initialisation converts left to right).
template <class... A>
std::tuple<typename Arg<A>::Holder...> convert_arguments(PyObject* const* bound, const Signature& sig) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return std::tuple<typename Arg<A>::Holder...>{convert_argument<A>(bound[I], sig.name(I))...};
    }(std::index_sequence_for<A...>{});
}

// Converts the bound arguments and calls `f` with what each kind hands the
// native function.
template <class... A, class F>
decltype(auto) call_with_arguments(PyObject* const* bound, const Signature& sig, F&& f) {
    auto holders = convert_arguments<A...>(bound, sig);
    return [&]<std::size_t... I>(std::index_sequence<I...>) -> decltype(auto) {
        return f(Arg<A>::unwrap(std::get<I>(holders))...);
    }(std::index_sequence_for<A...>{});
}

// The parameters of kinds `A...` named `names`, as a text signature shows them.
template <class... A>
std::vector<Param> params_of(const std::array<const char*, sizeof...(A)>& names) {
    std::vector<Param> params;
    params.reserve(sizeof...(A));
    [[maybe_unused]] std::size_t i = 0;
    (params.push_back(Param{names[i++], Arg<A>::shown()}), ...);
    return params;
}

}  // namespace vuzad::py
