#pragma once
// The static description of a callable and the one binder that owns every
// argument-binding TypeError text.
#include <string>
#include <string_view>
#include <vector>

#include "py/ref.hpp"

namespace vuzad::py {

class Signature {
public:
    // `owner` is the class name ("" for module functions); `params` lists the
    // parameters as they appear in the text signature: "ohlcv=None, sym=None".
    // A parameter without "=" is required.
    Signature(std::string_view owner, std::string_view name, std::string_view params, bool is_method);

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
    void place_positional(Py_ssize_t nargs) const;
    void place_keyword(PyObject* key, PyObject* value, PyObject** out) const;
    void check_required(PyObject** out) const;
    [[noreturn]] void fail(const std::string& what) const;

    std::string fn_text_;  // "Ohlcv.head()" or "pnl()"
    std::vector<std::string> names_;
    std::vector<PyObject*> interned_;  // interned names, kept for the process
    std::size_t required_ = 0;
    std::string text_signature_;
    std::string doc_;
};

// "'a'", "'a' and 'b'", "'a', 'b', and 'c'"
std::string join_quoted_names(const std::vector<std::string>& names);

}  // namespace vuzad::py
