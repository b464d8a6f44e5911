#include "py/type.hpp"

#include <deque>

namespace vuzad::py::detail {

namespace {

struct NoCtor {
    const char* name;
};

// Classes without a constructor still get a `tp_new`, so that calling them
// names the class rather than the interpreter's generic refusal.
PyObject* no_ctor_new(PyTypeObject* type, PyObject*, PyObject*) noexcept {
    return guarded(
        [&]() -> PyObject* {
            Ref name = checked(PyObject_GetAttrString(reinterpret_cast<PyObject*>(type), "__name__"));
            raise_type_error("No constructor defined for " + from_py<std::string>(name.get()));
        },
        static_cast<PyObject*>(nullptr));
}

}  // namespace

void build_type(const char* name, std::size_t basic_size, std::vector<Member> members, destructor dealloc,
                PyObject*& cell) {
    // Tables handed to the interpreter must outlive the type: they are kept
    // for the process, as the type object is.
    auto* methods = new std::vector<PyMethodDef>();
    auto* getsets = new std::vector<PyGetSetDef>();
    auto* slots = new std::vector<PyType_Slot>();
    // A deque: adding the type name must not move the doc text whose pointer
    // the slots already hold (a short text lives inside the string object).
    auto* strings = new std::deque<std::string>();
    std::vector<const Member*> class_attrs;
    void* tp_new = reinterpret_cast<void*>(&no_ctor_new);
    for (const Member& m : members) {
        switch (m.kind) {
            case Member::Kind::Ctor:
                tp_new = m.slot_fn;
                strings->push_back(std::string(name) + m.doc + "\n--\n\n");
                break;
            case Member::Kind::Method:
                methods->push_back(PyMethodDef{m.name, m.method, m.flags, m.doc});
                break;
            case Member::Kind::GetSet:
                getsets->push_back(PyGetSetDef{m.name, m.get, m.set, m.doc, nullptr});
                break;
            case Member::Kind::Slot:
                slots->push_back(PyType_Slot{m.slot, m.slot_fn});
                break;
            case Member::Kind::ClassAttr:
                class_attrs.push_back(&m);
                break;
        }
    }
    methods->push_back(PyMethodDef{nullptr, nullptr, 0, nullptr});
    getsets->push_back(PyGetSetDef{nullptr, nullptr, nullptr, nullptr, nullptr});
    slots->push_back(PyType_Slot{Py_tp_new, tp_new});
    slots->push_back(PyType_Slot{Py_tp_dealloc, reinterpret_cast<void*>(dealloc)});
    slots->push_back(PyType_Slot{Py_tp_methods, methods->data()});
    slots->push_back(PyType_Slot{Py_tp_getset, getsets->data()});
    if (!strings->empty()) slots->push_back(PyType_Slot{Py_tp_doc, const_cast<char*>(strings->back().c_str())});
    slots->push_back(PyType_Slot{0, nullptr});

    strings->push_back(std::string("builtins.") + name);
    // Immutable and not subclassable.
    const unsigned flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE;
    auto* spec = new PyType_Spec{strings->back().c_str(), static_cast<int>(basic_size), 0, flags, slots->data()};
    Ref type = checked(PyType_FromSpec(spec));
    // The cell holds the type before the class attributes are made: they may
    // be instances of this very class. A failure empties it again.
    cell = type.get();
    try {
        for (const Member* m : class_attrs) {
            Ref value = m->make();
            // The type's own setattr refuses every change to an immutable
            // type; the generic one writes its dict, which is what a class
            // attribute is, before the type is handed out.
            Ref key = checked(PyUnicode_InternFromString(m->name));
            if (PyObject_GenericSetAttr(type.get(), key.get(), value.get()) < 0) throw ErrorAlreadySet{};
        }
        PyType_Modified(reinterpret_cast<PyTypeObject*>(type.get()));
    } catch (...) {
        cell = nullptr;
        throw;
    }
    // The cell keeps the type's reference for the process.
    cell = type.release();
}

void report_foreign_drop(const std::string& type_path) noexcept {
    PyObject *type = nullptr, *value = nullptr, *tb = nullptr;
    PyErr_Fetch(&type, &value, &tb);
    const std::string message = type_path + " is unsendable, but is being dropped on another thread";
    PyErr_SetString(PyExc_RuntimeError, message.c_str());
    PyErr_WriteUnraisable(nullptr);
    PyErr_Restore(type, value, tb);
}

}  // namespace vuzad::py::detail
