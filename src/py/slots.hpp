#pragma once
// The slot rows of a class's member table: each slot function borrows the
// receiver, calls the native operation and hands any error back to the
// interpreter.
#include <cstdint>
#include <functional>
#include <utility>

#include "core/text.hpp"
#include "py/native.hpp"
#include "py/type.hpp"

namespace vuzad::py {

template <class T, auto Fn>
PyObject* unary_impl(PyObject* self) noexcept {
    return guarded(
        [&] {
            ReceiverOf<T, FnTraits<decltype(Fn)>::is_const> recv(self);
            return to_py(std::invoke(Fn, recv.get())).release();
        },
        static_cast<PyObject*>(nullptr));
}

// A slot taking the receiver alone, its result converted: `Slot` is
// Py_tp_str, Py_tp_repr or Py_nb_int.
template <class T, int Slot, auto Fn>
Member slot() {
    static_assert(Slot == Py_tp_str || Slot == Py_tp_repr || Slot == Py_nb_int);
    return Member{.kind = Member::Kind::Slot, .slot = Slot, .slot_fn = reinterpret_cast<void*>(&unary_impl<T, Fn>)};
}

template <class T, auto Fn>
Py_ssize_t len_impl(PyObject* self) noexcept {
    return guarded(
        [&] {
            Shared<T> recv(self);
            const std::uint64_t n = (recv.get().*Fn)();
            if (n > static_cast<std::uint64_t>(PY_SSIZE_T_MAX))
                raise_overflow_error("length does not fit a Py_ssize_t");
            return static_cast<Py_ssize_t>(n);
        },
        static_cast<Py_ssize_t>(-1));
}
template <class T, auto Fn>
Member slot_len() {
    return Member{
        .kind = Member::Kind::Slot, .slot = Py_mp_length, .slot_fn = reinterpret_cast<void*>(&len_impl<T, Fn>)};
}

template <class T, auto Fn, Text Param>
PyObject* getitem_impl(PyObject* self, PyObject* key) noexcept {
    using K = LastParam<Fn>;
    return guarded(
        [&] {
            Shared<T> recv(self);
            auto k = convert_argument<K>(key, Param.c_str());
            return to_py((recv.get().*Fn)(std::move(k))).release();
        },
        static_cast<PyObject*>(nullptr));
}
template <class T, auto Fn, Text Param>
Member slot_getitem() {
    return Member{.kind = Member::Kind::Slot,
                  .slot = Py_mp_subscript,
                  .slot_fn = reinterpret_cast<void*>(&getitem_impl<T, Fn, Param>)};
}

// `__iter__` returning the object itself, under an exclusive borrow.
template <class T>
PyObject* iter_self_impl(PyObject* self) noexcept {
    return guarded(
        [&] {
            Exclusive<T> recv(self);
            return Ref::borrow(self).release();
        },
        static_cast<PyObject*>(nullptr));
}
template <class T>
Member slot_iter_self() {
    return Member{
        .kind = Member::Kind::Slot, .slot = Py_tp_iter, .slot_fn = reinterpret_cast<void*>(&iter_self_impl<T>)};
}

// `__next__` from a function returning an optional: nothing ends the iteration.
template <class T, auto Fn>
PyObject* next_impl(PyObject* self) noexcept {
    return guarded(
        [&] {
            ReceiverOf<T, FnTraits<decltype(Fn)>::is_const> recv(self);
            auto v = (recv.get().*Fn)();
            if (!v) {
                // The end of every iteration: set directly, not thrown.
                PyErr_SetString(PyExc_StopIteration, "No more items");
                return static_cast<PyObject*>(nullptr);
            }
            return to_py(std::move(*v)).release();
        },
        static_cast<PyObject*>(nullptr));
}
template <class T, auto Fn>
Member slot_next() {
    return Member{
        .kind = Member::Kind::Slot, .slot = Py_tp_iternext, .slot_fn = reinterpret_cast<void*>(&next_impl<T, Fn>)};
}

// Rich comparison: `Fn(other, op)` returns a Ref (NotImplemented allowed).
template <class T, auto Fn>
PyObject* richcompare_impl(PyObject* self, PyObject* other, int op) noexcept {
    return guarded(
        [&] {
            Shared<T> recv(self);
            return (recv.get().*Fn)(other, op).release();
        },
        static_cast<PyObject*>(nullptr));
}
template <class T, auto Fn>
Member slot_richcompare() {
    return Member{.kind = Member::Kind::Slot,
                  .slot = Py_tp_richcompare,
                  .slot_fn = reinterpret_cast<void*>(&richcompare_impl<T, Fn>)};
}

}  // namespace vuzad::py
