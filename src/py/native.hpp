#pragma once
// A native function as a Python callable: its shape (free function, const or
// non-const member), its static signature and its call, from which the one
// set of entry points (py/args.hpp) is made.
#include <array>
#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/text.hpp"
#include "py/args.hpp"
#include "py/param.hpp"

namespace vuzad::py {

using vuzad::Text;

template <class... A>
struct TypeList {};

// ---- function shapes ----

template <class F>
struct FnTraits;
template <class R, class... A>
struct FnTraits<R (*)(A...)> {
    using Ret = R;
    using Class = void;
    using Params = TypeList<A...>;
    static constexpr bool member = false;
    static constexpr bool is_const = false;
    static constexpr std::size_t arity = sizeof...(A);
};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...)> : FnTraits<R (*)(A...)> {
    using Class = C;
    static constexpr bool member = true;
};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) const> : FnTraits<R (*)(A...)> {
    using Class = C;
    static constexpr bool member = true;
    static constexpr bool is_const = true;
};

// The last parameter's type of `Fn` (a setter's value, a subscript's key).
template <class L>
struct LastOf;
template <class... A>
struct LastOf<TypeList<A...>> {
    using type = std::tuple_element_t<sizeof...(A) - 1, std::tuple<A...>>;
};
template <auto Fn>
using LastParam = typename LastOf<typename FnTraits<decltype(Fn)>::Params>::type;

// A const member function borrows its receiver shared, any other exclusively.
template <class T, bool Const>
using ReceiverOf = std::conditional_t<Const, Shared<T>, Exclusive<T>>;

template <class R, class F>
Ref result_of(F&& f) {
    if constexpr (std::is_void_v<R>) {
        f();
        return Ref::borrow(Py_None);
    } else {
        return to_py(f());
    }
}

template <class T>
constexpr const char* owner_name() {
    if constexpr (std::is_void_v<T>) {
        return "";
    } else {
        return ClassDef<T>::name;
    }
}

// A native function as a Python callable of class T (void: of a module),
// with its parameters named `Names`, one name each, in order: a member
// function of T (its receiver borrowed as ReceiverOf says), a free function
// (a static method or a module function), or with `Construct` the
// constructor, whose result becomes the new object.
template <class T, Text Name, auto Fn, bool Construct, Text... Names>
struct Native {
    using Tr = FnTraits<decltype(Fn)>;
    static_assert(sizeof...(Names) == Tr::arity, "name every parameter of the native function, in order");
    static constexpr std::array<const char*, sizeof...(Names)> names{Names.c_str()...};

    template <class... A>
    static std::vector<Param> params(TypeList<A...>) {
        return params_of<A...>(names);
    }
    // Made once, on first use, out of line: the entry points stay small.
    [[gnu::noinline, gnu::cold]] static Signature make_sig() {
        return Signature(owner_name<T>(), Name.view(), params(typename Tr::Params{}), Tr::member);
    }
    static const Signature& sig() {
        static const Signature s = make_sig();
        return s;
    }

    template <class... A>
    static Ref invoke(PyObject* self, PyObject* const* bound, TypeList<A...>) {
        using R = typename Tr::Ret;
        if constexpr (Tr::member) {
            ReceiverOf<T, Tr::is_const> recv(self);
            return call_with_arguments<A...>(bound, sig(), [&](auto&&... a) {
                return result_of<R>(
                    [&]() -> decltype(auto) { return (recv.get().*Fn)(std::forward<decltype(a)>(a)...); });
            });
        } else if constexpr (Construct) {
            return call_with_arguments<A...>(
                bound, sig(), [&](auto&&... a) { return make_instance<T>(Fn(std::forward<decltype(a)>(a)...)); });
        } else {
            return call_with_arguments<A...>(bound, sig(), [&](auto&&... a) {
                return result_of<R>([&]() -> decltype(auto) { return Fn(std::forward<decltype(a)>(a)...); });
            });
        }
    }
    static Ref call(PyObject* self, PyObject* const* bound) { return invoke(self, bound, typename Tr::Params{}); }

    using Entry = py::Entry<&sig, &call, Tr::arity>;
};

}  // namespace vuzad::py
