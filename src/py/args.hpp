#pragma once
// The description of a callable's parameters, the one binder that owns every
// argument-binding TypeError text, and the one set of entry points through
// which the interpreter calls every native callable.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "py/error.hpp"
#include "py/ref.hpp"

namespace vuzad::py {

// One parameter as a text signature shows it: "name", or "name=<shown>"
// where it has a default (`shown` empty: required).
struct Param {
    std::string_view name;
    std::string shown;
};

class Signature {
public:
    // `owner` is the class name ("" for module functions). Required
    // parameters come first.
    Signature(std::string_view owner, std::string_view name, const std::vector<Param>& params, bool is_method);

    std::size_t size() const noexcept { return names_.size(); }
    const char* name(std::size_t i) const noexcept { return names_[i].c_str(); }
    const char* doc() const noexcept { return doc_.c_str(); }
    const std::string& text_signature() const noexcept { return text_signature_; }

    // Binds vectorcall-style arguments into `out` (size() slots, null where
    // not given).
    void bind(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, PyObject** out) const;
    // The same for a tuple and a dict (constructors).
    void bind_tuple(PyObject* args, PyObject* kwargs, PyObject** out) const;

private:
    void bind_keywords(PyObject* kwnames, PyObject* const* values, PyObject** out, std::size_t given) const;
    std::size_t keyword_slot(PyObject* key, std::size_t likely) const;
    void place(std::size_t slot, PyObject* value, PyObject** out) const {
        if (out[slot] != nullptr) [[unlikely]]
            multiple_values(slot);
        out[slot] = value;
    }
    [[noreturn, gnu::cold]] void multiple_values(std::size_t slot) const;
    void check_required(PyObject** out) const;
    [[noreturn, gnu::cold]] void too_many_positional(std::size_t given) const;
    [[noreturn, gnu::cold]] void missing_required(PyObject** out) const;
    [[noreturn, gnu::cold]] void fail(const std::string& what) const;

    std::string fn_text_;  // "Ohlcv.head()" or "pnl()"
    std::vector<std::string> names_;
    std::vector<PyObject*> interned_;  // interned names, kept for the process
    // The keyword-name tuple of the last call that passed keywords, and the
    // slot of each of its names. A call site passes the same tuple (a
    // constant of its code) on every call, so its names are matched once.
    // The reference is kept for the process, as the interned names are: a
    // signature is a static that outlives the interpreter.
    mutable PyObject* last_kwnames_ = nullptr;
    mutable std::vector<std::size_t> last_slots_;
    std::size_t required_ = 0;
    std::string text_signature_;
    std::string doc_;
};

// "'a'", "'a' and 'b'", "'a', 'b', and 'c'"
std::string join_quoted_names(const std::vector<std::string>& names);

// The entry points of one callable, each its one error funnel: `Sig` binds
// the arguments, `Call` runs on them (self is null for a constructor).
using SignatureFn = const Signature& (*)();
using CallFn = Ref (*)(PyObject* self, PyObject* const* bound);

template <SignatureFn Sig, CallFn Call, std::size_t Arity>
struct Entry {
    static PyObject* fast(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
        return guarded(
            [&] {
                PyObject* bound[Arity + 1];
                Sig().bind(args, nargs, kwnames, bound);
                return Call(self, bound).release();
            },
            static_cast<PyObject*>(nullptr));
    }
    // Without parameters the interpreter refuses arguments itself.
    static PyObject* noargs(PyObject* self, PyObject*) noexcept {
        return guarded([&] { return Call(self, nullptr).release(); }, static_cast<PyObject*>(nullptr));
    }
    static PyObject* construct(PyTypeObject*, PyObject* args, PyObject* kwargs) noexcept {
        return guarded(
            [&] {
                PyObject* bound[Arity + 1];
                Sig().bind_tuple(args, kwargs, bound);
                return Call(nullptr, bound).release();
            },
            static_cast<PyObject*>(nullptr));
    }

    // As a method table entry: `binding` is 0 or METH_STATIC.
    static PyMethodDef def(const char* name, int binding) {
        if constexpr (Arity == 0) {
            return PyMethodDef{name, &noargs, binding | METH_NOARGS, Sig().doc()};
        } else {
            return PyMethodDef{name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&fast)),
                               binding | METH_FASTCALL | METH_KEYWORDS, Sig().doc()};
        }
    }
};

}  // namespace vuzad::py
