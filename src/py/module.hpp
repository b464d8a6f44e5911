#pragma once
// Module objects: created once per process, bound to the first interpreter
// that imports them, with every added name appended to `__all__`.
#include <atomic>
#include <cstdint>

#include "py/cls.hpp"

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

template <Text Name, auto Fn, Text Params = "">
struct FunctionImpl {
    using Tr = FnTraits<decltype(Fn)>;
    static const Signature& sig() {
        static const Signature s("", Name.view(), Params.view(), false);
        return s;
    }
    template <class... A>
    static Ref invoke(PyObject* const* bound, TypeList<A...>) {
        using R = typename Tr::Ret;
        return call_with_arguments<A...>(bound, sig(), [&](auto&&... a) {
            return result_of<R>([&]() -> decltype(auto) { return Fn(std::forward<decltype(a)>(a)...); });
        });
    }
    static PyObject* fast(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
        return guarded(
            [&] {
                PyObject* bound[Tr::arity + 1];
                sig().bind(args, nargs, kwnames, bound);
                return invoke(bound, typename Tr::template Args<TypeList>{}).release();
            },
            static_cast<PyObject*>(nullptr));
    }
    static PyObject* noargs(PyObject*, PyObject*) noexcept {
        return guarded([&] { return invoke(nullptr, TypeList<>{}).release(); }, static_cast<PyObject*>(nullptr));
    }
    static PyMethodDef def() {
        if constexpr (Tr::arity == 0) {
            return PyMethodDef{Name.c_str(), &noargs, METH_NOARGS, sig().doc()};
        } else {
            return PyMethodDef{Name.c_str(), reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&fast)),
                               METH_FASTCALL | METH_KEYWORDS, sig().doc()};
        }
    }
};

template <Text Name, auto Fn, Text Params = "">
void add_function(PyObject* module) {
    add_function(module, FunctionImpl<Name, Fn, Params>::def());
}

}  // namespace vuzad::py
