/*
 * Holds a SymKind or a Sym by value as the Python-side instance, with ClassDef specializations
 * that name the Python classes SymKind and Sym and declare their member lists.
 */
#pragma once
#include "market/sym.hpp"
#include "py/instance.hpp"

namespace vuzad {

struct PySymKind {
    SymKind value;

    std::string text() const { return value.to_text(); }
};

struct PySym {
    Sym value;

    static PySym create() { return PySym{}; }
    py::Ref to_dict() const;
    static PySym from_dict(py::Obj dict);
    std::string debug_text() const { return value.debug_text(); }
};

}  // namespace vuzad

template <>
struct vuzad::py::ClassDef<vuzad::PySymKind> {
    static constexpr const char* name = "SymKind";
    static std::vector<Member> members();
};

template <>
struct vuzad::py::ClassDef<vuzad::PySym> {
    static constexpr const char* name = "Sym";
    static std::vector<Member> members();
};
