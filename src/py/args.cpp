#include "py/args.hpp"

#include "py/convert.hpp"
#include "py/error.hpp"

namespace vuzad::py {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

std::string plural(std::size_t n, const char* one, const char* many) { return n == 1 ? one : many; }

}  // namespace

std::string join_quoted_names(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            if (names.size() > 2) out += ',';
            out += i + 1 == names.size() ? " and " : " ";
        }
        out += "'" + names[i] + "'";
    }
    return out;
}

Signature::Signature(std::string_view owner, std::string_view name, std::string_view params, bool is_method) {
    fn_text_ = owner.empty() ? std::string(name) + "()" : std::string(owner) + "." + std::string(name) + "()";
    std::string listed = is_method ? "$self" : "";
    while (!params.empty()) {
        const auto comma = params.find(',');
        const std::string_view item = trim(params.substr(0, comma));
        params = comma == std::string_view::npos ? std::string_view{} : params.substr(comma + 1);
        if (item.empty()) continue;
        const auto eq = item.find('=');
        names_.emplace_back(trim(item.substr(0, eq)));
        if (eq == std::string_view::npos) ++required_;
        if (!listed.empty()) listed += ", ";
        listed += item;
    }
    for (const std::string& n : names_) interned_.push_back(checked(PyUnicode_InternFromString(n.c_str())).release());
    text_signature_ = "(" + listed + ")";
    doc_ = std::string(name) + text_signature_ + "\n--\n\n";
}

void Signature::fail(const std::string& what) const { raise_type_error(fn_text_ + " " + what); }

void Signature::place_positional(Py_ssize_t nargs) const {
    const auto given = static_cast<std::size_t>(nargs);
    if (given <= names_.size()) return;
    const std::string verb = plural(given, "was", "were");
    if (required_ == names_.size()) {
        fail("takes " + std::to_string(names_.size()) + " positional arguments but " + std::to_string(given) + " " +
             verb + " given");
    }
    fail("takes from " + std::to_string(required_) + " to " + std::to_string(names_.size()) +
         " positional arguments but " + std::to_string(given) + " " + verb + " given");
}

void Signature::place_keyword(PyObject* key, PyObject* value, PyObject** out) const {
    std::size_t found = names_.size();
    for (std::size_t i = 0; i < interned_.size(); ++i) {
        if (interned_[i] == key) {
            found = i;
            break;
        }
    }
    if (found == names_.size()) {
        for (std::size_t i = 0; i < interned_.size(); ++i) {
            const int eq = PyObject_RichCompareBool(interned_[i], key, Py_EQ);
            if (eq < 0) throw ErrorAlreadySet{};
            if (eq == 1) {
                found = i;
                break;
            }
        }
    }
    if (found == names_.size()) {
        Ref text = checked(PyObject_Str(key));
        fail("got an unexpected keyword argument '" + from_py<std::string>(text.get()) + "'");
    }
    if (out[found] != nullptr) fail("got multiple values for argument '" + names_[found] + "'");
    out[found] = value;
}

void Signature::check_required(PyObject** out) const {
    std::vector<std::string> missing;
    for (std::size_t i = 0; i < required_; ++i) {
        if (out[i] == nullptr) missing.push_back(names_[i]);
    }
    if (missing.empty()) return;
    fail("missing " + std::to_string(missing.size()) + " required positional " +
         plural(missing.size(), "argument", "arguments") + ": " + join_quoted_names(missing));
}

void Signature::bind(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, PyObject** out) const {
    place_positional(nargs);
    for (std::size_t i = 0; i < names_.size(); ++i) out[i] = nullptr;
    for (Py_ssize_t i = 0; i < nargs; ++i) out[i] = args[i];
    if (kwnames != nullptr) {
        const Py_ssize_t nkw = PyTuple_Size(kwnames);
        for (Py_ssize_t k = 0; k < nkw; ++k) place_keyword(PyTuple_GetItem(kwnames, k), args[nargs + k], out);
    }
    check_required(out);
}

void Signature::bind_tuple(PyObject* args, PyObject* kwargs, PyObject** out) const {
    const Py_ssize_t nargs = args ? PyTuple_Size(args) : 0;
    place_positional(nargs);
    for (std::size_t i = 0; i < names_.size(); ++i) out[i] = nullptr;
    for (Py_ssize_t i = 0; i < nargs; ++i) out[i] = PyTuple_GetItem(args, i);
    if (kwargs != nullptr) {
        Py_ssize_t pos = 0;
        PyObject *key = nullptr, *value = nullptr;
        while (PyDict_Next(kwargs, &pos, &key, &value)) place_keyword(key, value, out);
    }
    check_required(out);
}

}  // namespace vuzad::py
