/*
 * Exposes SymKind and Sym to Python. SymKind gets a factory per variant plus from_str and Other.
 * Sym gets a default constructor, a property per field built from member-pointer getter and setter
 * templates, dict conversion and the built-in instruments. to_dict and from_dict both walk the
 * fields through for_each_field, so they share keys and order, and the kind crosses as text in
 * both directions.
 */
#include "market/sym_py.hpp"

#include <type_traits>
#include <utility>

#include "py/members.hpp"
#include "py/slots.hpp"

namespace vuzad {

namespace {

// ---- SymKind ----

template <SymKind::Kind K>
PySymKind variant() {
    // Each variant factory builds a kind with empty carried text.
    return PySymKind{SymKind{K, {}}};
}

PySymKind kind_from_str(std::string kind) { return PySymKind{SymKind::from_text(kind)}; }

// Unlike from_str, this never maps the six words to their variants: Other("stock") stays Other.
PySymKind kind_other(std::string kind) { return PySymKind{SymKind::of_other(std::move(kind))}; }

// ---- Sym ----

template <Sym (*Make)()>
PySym builtin() {
    return PySym{Make()};
}

// Field access by member pointer, so that one getter and one setter serve
// every text field and every number field.
template <auto Field>
using FieldType = std::remove_cvref_t<decltype(std::declval<Sym&>().*Field)>;

template <auto Field>
FieldType<Field> get_field(const PySym& s) {
    // FieldType strips the reference that .* yields, so the getter returns a copy and the setter
    // takes its value by value and moves it in.
    return s.value.*Field;
}

template <auto Field>
void set_field(PySym& s, FieldType<Field> v) {
    s.value.*Field = std::move(v);
}

PySymKind get_kind(const PySym& s) { return PySymKind{s.value.kind}; }

void set_kind(PySym& s, PySymKind kind) { s.value.kind = std::move(kind.value); }

// The thirteen fields with their dict keys, in declared order (the order of
// the dict form).
template <class S, class F>
void for_each_field(S& s, F&& f) {
    // Templated on S so that one list serves the const Sym of to_dict and the mutable Sym of
    // from_dict. A field added to Sym appears in dicts only once it is listed here.
    f("id", s.id);
    f("ticker_id", s.ticker_id);
    f("kind", s.kind);
    f("min_tick", s.min_tick);
    f("min_qty", s.min_qty);
    f("prefix", s.prefix);
    f("currency", s.currency);
    f("base_currency", s.base_currency);
    f("ticker", s.ticker);
    f("country", s.country);
    f("price_scale", s.price_scale);
    f("point_value", s.point_value);
    f("metadata", s.metadata);
}

// The kind travels in its text form; the other fields as they are.
py::Ref field_to_py(const SymKind& kind) { return py::to_py(kind.to_text()); }
template <class V>
py::Ref field_to_py(const V& v) {
    return py::to_py(v);
}

// This non-template overload is chosen over the template for SymKind, so the kind is parsed by
// from_text. An Other holding "stock" therefore round-trips to Stock.
void field_from_py(PyObject* o, SymKind& kind) { kind = SymKind::from_text(py::from_py<std::string>(o)); }
template <class V>
void field_from_py(PyObject* o, V& v) {
    v = py::from_py<V>(o);
}

}  // namespace

py::Ref PySym::to_dict() const {
    py::Ref dict = py::checked(PyDict_New());
    for_each_field(value, [&](const char* key, const auto& field) {
        const py::Ref item = field_to_py(field);
        // A failed insert leaves the interpreter's exception set, and ErrorAlreadySet carries it
        // out.
        if (PyDict_SetItemString(dict.get(), key, item.get()) < 0) throw py::ErrorAlreadySet{};
    });
    return dict;
}

PySym PySym::from_dict(py::Obj dict) {
    // Item access, so any mapping with text keys serves; the first failure
    // (the interpreter's KeyError, a conversion TypeError) is raised as it is.
    Sym s;
    // Only these thirteen keys are read, so extra keys are ignored. A failure stops the walk and
    // the partly filled Sym is dropped.
    for_each_field(s, [&](const char* key, auto& field) {
        const py::Ref name = py::checked(PyUnicode_FromString(key));
        const py::Ref item = py::checked(PyObject_GetItem(dict.ptr, name.get()));
        field_from_py(item.get(), field);
    });
    return PySym{std::move(s)};
}

}  // namespace vuzad

namespace vuzad::py {

// str and repr both give the text form, so Other("x") shows as x.
std::vector<Member> ClassDef<PySymKind>::members() {
    using T = PySymKind;
    using K = SymKind::Kind;
    return {
        method<T, "from_str", &kind_from_str, "kind">(),
        method<T, "Stock", &variant<K::Stock>>(),
        method<T, "Future", &variant<K::Future>>(),
        method<T, "Option", &variant<K::Option>>(),
        method<T, "Forex", &variant<K::Forex>>(),
        method<T, "Crypto", &variant<K::Crypto>>(),
        method<T, "Unknown", &variant<K::Unknown>>(),
        method<T, "Other", &kind_other, "kind">(),
        slot<T, Py_tp_str, &T::text>(),
        slot<T, Py_tp_repr, &T::text>(),
    };
}

std::vector<Member> ClassDef<PySym>::members() {
    using T = PySym;
    // The constructor leaves every field unset: None for texts, NaN for numbers and an Unknown
    // kind. str and repr show only ticker_id, id and kind.
    return {
        ctor<T, &T::create>(),
        property<T, "id", &get_field<&Sym::id>, &set_field<&Sym::id>>(),
        property<T, "ticker_id", &get_field<&Sym::ticker_id>, &set_field<&Sym::ticker_id>>(),
        property<T, "kind", &get_kind, &set_kind>(),
        property<T, "min_tick", &get_field<&Sym::min_tick>, &set_field<&Sym::min_tick>>(),
        property<T, "min_qty", &get_field<&Sym::min_qty>, &set_field<&Sym::min_qty>>(),
        property<T, "prefix", &get_field<&Sym::prefix>, &set_field<&Sym::prefix>>(),
        property<T, "currency", &get_field<&Sym::currency>, &set_field<&Sym::currency>>(),
        property<T, "base_currency", &get_field<&Sym::base_currency>, &set_field<&Sym::base_currency>>(),
        property<T, "ticker", &get_field<&Sym::ticker>, &set_field<&Sym::ticker>>(),
        property<T, "country", &get_field<&Sym::country>, &set_field<&Sym::country>>(),
        property<T, "price_scale", &get_field<&Sym::price_scale>, &set_field<&Sym::price_scale>>(),
        property<T, "point_value", &get_field<&Sym::point_value>, &set_field<&Sym::point_value>>(),
        property<T, "metadata", &get_field<&Sym::metadata>, &set_field<&Sym::metadata>>(),
        method<T, "to_dict", &T::to_dict>(),
        method<T, "from_dict", &T::from_dict, "dict">(),
        method<T, "BTC_USD", &builtin<&Sym::btc_usd>>(),
        method<T, "ETH_USD", &builtin<&Sym::eth_usd>>(),
        method<T, "SOL_USD", &builtin<&Sym::sol_usd>>(),
        method<T, "DOGE_USD", &builtin<&Sym::doge_usd>>(),
        slot<T, Py_tp_str, &T::debug_text>(),
        slot<T, Py_tp_repr, &T::debug_text>(),
    };
}

}  // namespace vuzad::py
