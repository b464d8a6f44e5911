#pragma once
// Module objects: created once per process, bound to the first interpreter
// that imports them, with every added name appended to `__all__`.
#include <atomic>
#include <cstdint>

#include "py/native.hpp"
#include "py/type.hpp"

namespace vuzad::py {

struct ModuleSpec {
    PyModuleDef def;
    std::atomic<std::int64_t> interpreter{-1};
    PyObject* cell = nullptr;  // the created module, kept for the process
    void (*init)(PyObject* module);
};

// The body of a `PyInit_<name>` entry point.
PyObject* module_entry(ModuleSpec& spec) noexcept;

// Sets `module.<name>` to `obj` and appends the name to `__all__`.
void add_object(PyObject* module, const char* name, Ref obj);

template <class T>
void add_class(PyObject* module) {
    add_object(module, ClassDef<T>::name, Ref::borrow(reinterpret_cast<PyObject*>(type_object<T>())));
}

// A module function built from its static description; `__module__` is the
// module's name.
void add_function(PyObject* module, const PyMethodDef& def);

// A module function with its parameters named in order:
// add_function<"pnl", &pnl, "qty", "entry_price", "current_price">(module).
template <Text Name, auto Fn, Text... Names>
void add_function(PyObject* module) {
    add_function(module, Native<void, Name, Fn, false, Names...>::Entry::def(Name.c_str(), 0));
}

}  // namespace vuzad::py
