/*
 * Creates the module object at most once per process and adds names to it, listing each added name
 * in the module's `__all__`. `module_entry` records the first interpreter that imports the module
 * in `spec.interpreter` and refuses any other one. Later imports from the same interpreter get the
 * module kept in `spec.cell`.
 */
#include "py/module.hpp"

#include <vector>

namespace vuzad::py {

PyObject* module_entry(ModuleSpec& spec) noexcept {
    return guarded(
        [&]() -> PyObject* {
            const std::int64_t id = PyInterpreterState_GetID(PyInterpreterState_Get());
            if (id == -1) throw ErrorAlreadySet{};
            std::int64_t expected = -1;
            // -1 marks an unclaimed spec, and the first import stores its id. When the exchange
            // fails, `expected` holds the stored id, so the same interpreter passes and any other
            // gets ImportError.
            if (!spec.interpreter.compare_exchange_strong(expected, id) && expected != id) {
                throw Error(PyExc_ImportError,
                            std::string("module ") + spec.def.m_name + " does not support loading in subinterpreters");
            }
            if (spec.cell != nullptr) return Ref::borrow(spec.cell).release();
            Ref module = checked(PyModule_Create2(&spec.def, 3));
            spec.init(module.get());
            // The cell is filled only if init left it empty, and it keeps its own reference, so
            // the module lives for the process.
            if (spec.cell == nullptr) spec.cell = Ref(module).release();
            return Ref::borrow(spec.cell).release();
        },
        static_cast<PyObject*>(nullptr));
}

void add_object(PyObject* module, const char* name, Ref obj) {
    Ref all;
    // `__all__` starts as an empty list on the first add. Names are appended without a check, so
    // adding a name twice lists it twice.
    if (PyObject_HasAttrString(module, "__all__")) {
        all = checked(PyObject_GetAttrString(module, "__all__"));
    } else {
        all = checked(PyList_New(0));
        if (PyObject_SetAttrString(module, "__all__", all.get()) < 0) throw ErrorAlreadySet{};
    }
    Ref key = checked(PyUnicode_FromString(name));
    if (PyList_Append(all.get(), key.get()) < 0) throw ErrorAlreadySet{};
    if (PyObject_SetAttr(module, key.get(), obj.get()) < 0) throw ErrorAlreadySet{};
}

void add_function(PyObject* module, const PyMethodDef& def) {
    // The definition must outlive the function object: kept for the process.
    auto* kept = new PyMethodDef(def);
    Ref module_name = checked(PyModule_GetNameObject(module));
    // The module's name becomes the function's `__module__`, and its exported name is the
    // `__name__` it was given, the definition's `ml_name`.
    Ref fn = checked(PyCFunction_NewEx(kept, nullptr, module_name.get()));
    Ref name = checked(PyObject_GetAttrString(fn.get(), "__name__"));
    add_object(module, from_py<std::string>(name.get()).c_str(), std::move(fn));
}

}  // namespace vuzad::py
