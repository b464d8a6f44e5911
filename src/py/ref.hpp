#pragma once
// The only header that includes Python.h directly; everything Python-facing includes this.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <utility>

namespace vuzad::py {

// An owned reference. No bare decref exists outside this folder.
class Ref {
public:
    Ref() noexcept = default;
    [[nodiscard]] static Ref steal(PyObject* p) noexcept { return Ref(p); }
    static Ref borrow(PyObject* p) noexcept {
        Py_XINCREF(p);
        return Ref(p);
    }
    Ref(const Ref& o) noexcept : p_(o.p_) { Py_XINCREF(p_); }
    Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    Ref& operator=(Ref o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    ~Ref() { Py_XDECREF(p_); }

    PyObject* get() const noexcept { return p_; }
    [[nodiscard]] PyObject* release() noexcept { return std::exchange(p_, nullptr); }
    explicit operator bool() const noexcept { return p_ != nullptr; }

private:
    explicit Ref(PyObject* p) noexcept : p_(p) {}
    PyObject* p_ = nullptr;
};

// Holds the cycle collector off while it lives (unless it was off already):
// for a native loop that makes many tracked objects, such as tuples, and
// must run no Python code meanwhile. A collection is what could run it.
class CollectorPause {
public:
    CollectorPause() noexcept : was_enabled_(PyGC_Disable() != 0) {}
    CollectorPause(const CollectorPause&) = delete;
    CollectorPause& operator=(const CollectorPause&) = delete;
    ~CollectorPause() {
        if (was_enabled_) PyGC_Enable();
    }

private:
    bool was_enabled_;
};

// A new reference from a C-API call; a null result means a Python error is set.
[[nodiscard]] Ref checked(PyObject* p);

}  // namespace vuzad::py
