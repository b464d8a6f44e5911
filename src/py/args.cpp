/*
 * Binds the arguments of a native call to the slots of a Signature and raises every binding
 * TypeError. The constructor builds the names, their interned strings and the text signature once.
 * bind takes vectorcall arguments and reuses the slots of the last keyword-name tuple. bind_tuple
 * takes a tuple and a dict. Both fill the positional slots first, place keywords through
 * keyword_slot, and end with check_required.
 */
#include "py/args.hpp"

#include <algorithm>
#include <utility>

#include "core/utils.hpp"
#include "py/convert.hpp"
#include "py/error.hpp"

namespace vuzad::py {

namespace {

std::string plural(std::size_t n, const char* one, const char* many) { return n == 1 ? one : many; }

}  // namespace

// The last name is moved out before the rest are joined with commas, so only it gets the ", and "
// separator.
std::string join_quoted_names(const std::vector<std::string>& names) {
    std::vector<std::string> quoted;
    quoted.reserve(names.size());
    for (const std::string& n : names) quoted.push_back("'" + n + "'");
    if (quoted.size() <= 2) return joined(quoted, " and ");
    const std::string last = std::move(quoted.back());
    quoted.pop_back();
    return joined(quoted, ", ") + ", and " + last;
}

Signature::Signature(std::string_view owner, std::string_view name, const std::vector<Param>& params, bool is_method) {
    fn_text_ = owner.empty() ? std::string(name) + "()" : std::string(owner) + "." + std::string(name) + "()";
    // A method's text signature starts with $self, the interpreter's marker for the bound
    // receiver, which names_ does not hold.
    std::string listed = is_method ? "$self" : "";
    for (const Param& p : params) {
        if (p.shown.empty()) {
            // Required parameters must come first. With (a, b=1, c), the check faults at c, where
            // required_ is 1 but two names are stored.
            if (required_ != names_.size()) raise_fault("a required parameter follows one with a default");
            ++required_;
        }
        names_.emplace_back(p.name);
        if (!listed.empty()) listed += ", ";
        listed += p.name;
        if (!p.shown.empty()) listed += "=" + p.shown;
    }
    // The names are interned once, so keyword_slot can match most keywords by pointer, and these
    // references are never released.
    for (const std::string& n : names_) interned_.push_back(checked(PyUnicode_InternFromString(n.c_str())).release());
    text_signature_ = "(" + listed + ")";
    // The docstring opens with the text signature and a "--" separator line, the form from which
    // the interpreter reads __text_signature__.
    doc_ = std::string(name) + text_signature_ + "\n--\n\n";
}

void Signature::fail(const std::string& what) const { raise_type_error(fn_text_ + " " + what); }

void Signature::too_many_positional(std::size_t given) const {
    const std::string verb = plural(given, "was", "were");
    // With no defaults the count is exact: (a, b) given 3 reads "takes 2 positional arguments but
    // 3 were given". Otherwise the message names the range from required_ to the total.
    if (required_ == names_.size()) {
        fail("takes " + std::to_string(names_.size()) + " positional arguments but " + std::to_string(given) + " " +
             verb + " given");
    }
    fail("takes from " + std::to_string(required_) + " to " + std::to_string(names_.size()) +
         " positional arguments but " + std::to_string(given) + " " + verb + " given");
}

std::size_t Signature::keyword_slot(PyObject* key, std::size_t likely) const {
    // Keywords mostly name the parameters in their order, after the
    // positional ones: that slot is tried first, by identity.
    if (likely < interned_.size() && interned_[likely] == key) return likely;
    for (std::size_t i = 0; i < interned_.size(); ++i) {
        if (interned_[i] == key) return i;
    }
    for (std::size_t i = 0; i < interned_.size(); ++i) {
        const int eq = PyObject_RichCompareBool(interned_[i], key, Py_EQ);
        // If the comparison raises, the Python error stays set and is propagated as it is.
        if (eq < 0) throw ErrorAlreadySet{};
        if (eq == 1) return i;
    }
    Ref text = checked(PyObject_Str(key));
    fail("got an unexpected keyword argument '" + from_py<std::string>(text.get()) + "'");
}

void Signature::multiple_values(std::size_t slot) const {
    fail("got multiple values for argument '" + names_[slot] + "'");
}

void Signature::bind_keywords(PyObject* kwnames, PyObject* const* values, PyObject** out, std::size_t given) const {
    const Py_ssize_t nkw = PyTuple_Size(kwnames);
    std::vector<std::size_t> slots;
    slots.reserve(static_cast<std::size_t>(nkw));
    for (Py_ssize_t k = 0; k < nkw; ++k) {
        // The k-th keyword is first tried at the slot just past the positionals, given + k.
        const std::size_t slot = keyword_slot(PyTuple_GetItem(kwnames, k), given + static_cast<std::size_t>(k));
        place(slot, values[k], out);
        slots.push_back(slot);
    }
    // Every name matched: remembered for the next call with this tuple. The
    // tuple replaced is released last, with the cache already consistent.
    Py_INCREF(kwnames);
    PyObject* replaced = std::exchange(last_kwnames_, kwnames);
    last_slots_ = std::move(slots);
    Py_XDECREF(replaced);
}

// Names every missing required argument at once. Missing b and c gives "missing 2 required
// positional arguments: 'b' and 'c'".
void Signature::missing_required(PyObject** out) const {
    std::vector<std::string> missing;
    for (std::size_t i = 0; i < required_; ++i) {
        if (out[i] == nullptr) missing.push_back(names_[i]);
    }
    fail("missing " + std::to_string(missing.size()) + " required positional " +
         plural(missing.size(), "argument", "arguments") + ": " + join_quoted_names(missing));
}

// Only required slots are checked; an optional slot left null is filled later by its converter's
// default.
void Signature::check_required(PyObject** out) const {
    for (std::size_t i = 0; i < required_; ++i) {
        if (out[i] == nullptr) [[unlikely]]
            missing_required(out);
    }
}

void Signature::bind(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, PyObject** out) const {
    const auto given = static_cast<std::size_t>(nargs);
    if (given > names_.size()) [[unlikely]]
        too_many_positional(given);
    // The slots after the positionals are cleared, so place can reject a keyword that repeats a
    // positional argument.
    std::copy_n(args, given, out);
    std::fill(out + given, out + names_.size(), nullptr);
    if (kwnames != nullptr) {
        PyObject* const* values = args + nargs;
        if (kwnames == last_kwnames_) [[likely]] {
            // A cache hit skips name matching but still goes through place, so duplicates are
            // still rejected.
            for (std::size_t k = 0; k < last_slots_.size(); ++k) place(last_slots_[k], values[k], out);
        } else {
            bind_keywords(kwnames, values, out, given);
        }
    }
    check_required(out);
}

void Signature::bind_tuple(PyObject* args, PyObject* kwargs, PyObject** out) const {
    const Py_ssize_t nargs = args ? PyTuple_Size(args) : 0;
    const auto given = static_cast<std::size_t>(nargs);
    if (given > names_.size()) too_many_positional(given);
    std::fill(out, out + names_.size(), nullptr);
    for (Py_ssize_t i = 0; i < nargs; ++i) out[i] = PyTuple_GetItem(args, i);
    if (kwargs != nullptr) {
        Py_ssize_t pos = 0;
        PyObject *key = nullptr, *value = nullptr;
        // Dict keys have no reusable tuple, so each key is matched anew, with the likely slot
        // advancing from the first one past the positionals.
        for (std::size_t k = given; PyDict_Next(kwargs, &pos, &key, &value); ++k) {
            place(keyword_slot(key, k), value, out);
        }
    }
    check_required(out);
}

}  // namespace vuzad::py
