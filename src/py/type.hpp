#pragma once
// The one type builder: each library class is a heap type made once with
// `PyType_FromSpec` from the member table of its `ClassDef`.
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "py/instance.hpp"

namespace vuzad::py {

// One row of a member table: the constructor, a method, a property, a slot
// or a class attribute (py/members.hpp and py/slots.hpp make them).
struct Member {
    enum class Kind { Ctor, Method, GetSet, Slot, ClassAttr } kind;
    const char* name = nullptr;
    PyCFunction method = nullptr;
    int flags = 0;
    const char* doc = nullptr;
    getter get = nullptr;
    setter set = nullptr;
    int slot = 0;
    void* slot_fn = nullptr;
    Ref (*make)() = nullptr;
};

namespace detail {
// Builds a heap type from the member table into `cell`, which holds the type
// before its class attributes are made; the tables handed to the interpreter
// live for the process, like the type itself.
void build_type(const char* name, std::size_t basic_size, std::vector<Member> members, destructor dealloc,
                PyObject*& cell);
void report_foreign_drop(const std::string& type_path) noexcept;
}  // namespace detail

template <class T>
void dealloc_impl(PyObject* self) noexcept {
    auto* inst = reinterpret_cast<Instance<T>*>(self);
    bool destroy = true;
    if constexpr (thread_bound<T>) {
        if (inst->owner != std::this_thread::get_id()) {
            // The value belongs to its thread: it is left alive rather than
            // released where it was never meant to be touched.
            detail::report_foreign_drop(type_path<T>());
            destroy = false;
        }
    }
    if (destroy) inst->value().~T();
    PyTypeObject* type = Py_TYPE(self);
    const auto free_fn = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
    free_fn(self);
    Py_DECREF(reinterpret_cast<PyObject*>(type));
}

template <class T>
[[gnu::noinline, gnu::cold]] void build_type_of(PyObject*& cell) {
    detail::build_type(ClassDef<T>::name, sizeof(Instance<T>), ClassDef<T>::members(), &dealloc_impl<T>, cell);
}

template <class T>
PyTypeObject* type_object() {
    // One-time cell: built on first use under the interpreter lock and kept
    // for the process; a failed build caches nothing.
    static PyObject* cell = nullptr;
    if (cell == nullptr) [[unlikely]] {
        build_type_of<T>(cell);
    }
    return reinterpret_cast<PyTypeObject*>(cell);
}

}  // namespace vuzad::py
