#pragma once
// The rows of a class's member table that are not slots: the constructor,
// methods, static methods, properties and class attributes. Each generated
// wrapper binds the arguments, checks the owner thread, borrows the
// receiver, converts each argument, calls the native operation, converts the
// result and hands any error back to the interpreter.
#include <functional>
#include <type_traits>

#include "py/native.hpp"
#include "py/type.hpp"

namespace vuzad::py {

// A method table row of a class from an entry's method definition.
inline Member method_member(const PyMethodDef& def) {
    return Member{.kind = Member::Kind::Method,
                  .name = def.ml_name,
                  .method = def.ml_meth,
                  .flags = def.ml_flags,
                  .doc = def.ml_doc};
}

// A constructor row from its signature and its entry.
inline Member ctor_member(const Signature& sig, newfunc construct) {
    return Member{
        .kind = Member::Kind::Ctor, .doc = sig.text_signature().c_str(), .slot_fn = reinterpret_cast<void*>(construct)};
}

// A method (member function of T: const borrows shared, non-const exclusive)
// or a static method (free function), with its parameters named in order:
// method<T, "from_pandas", &T::from_pandas, "df", "timeframe">().
template <class T, Text Name, auto Fn, Text... Names>
Member method() {
    using N = Native<T, Name, Fn, false, Names...>;
    return method_member(N::Entry::def(Name.c_str(), N::Tr::member ? 0 : METH_STATIC));
}

// The constructor: a function returning the payload.
template <class T, auto Fn, Text... Names>
Member ctor() {
    using N = Native<T, "__new__", Fn, true, Names...>;
    return ctor_member(N::sig(), &N::Entry::construct);
}

template <class T, auto Get>
PyObject* get_impl(PyObject* self, void*) noexcept {
    return guarded(
        [&] {
            Shared<T> recv(self);
            return to_py(std::invoke(Get, recv.get())).release();
        },
        static_cast<PyObject*>(nullptr));
}

template <class T, Text Name, auto Set>
int set_impl(PyObject* self, PyObject* value, void*) noexcept {
    using V = LastParam<Set>;
    return guarded(
        [&] {
            if (value == nullptr) throw Error(PyExc_AttributeError, "can't delete attribute");
            // The new value is converted before the object is borrowed.
            auto converted = convert_argument<V>(value, Name.c_str());
            Exclusive<T> recv(self);
            std::invoke(Set, recv.get(), Arg<V>::unwrap(converted));
            return 0;
        },
        -1);
}

// A read-only property, or a settable one when `Set` is given.
template <class T, Text Name, auto Get, auto Set = nullptr>
Member property(const char* doc = nullptr) {
    setter s = nullptr;
    if constexpr (!std::is_null_pointer_v<decltype(Set)>) s = &set_impl<T, Name, Set>;
    return Member{.kind = Member::Kind::GetSet, .name = Name.c_str(), .doc = doc, .get = &get_impl<T, Get>, .set = s};
}

// A class attribute holding an object made once, when the type is built.
inline Member class_attr(const char* name, Ref (*make)()) {
    return Member{.kind = Member::Kind::ClassAttr, .name = name, .make = make};
}

}  // namespace vuzad::py
