/*
 * Exposes OhlcvBar to Python as the class "OhlcvBar". Its payload PyOhlcvBar holds one bar, which
 * the member-pointer getters and setters read and write in place. The constructor maps omitted
 * prices to NaN, and merge, dict conversion in both directions and debug text for str and repr all
 * work on that bar.
 */
#include "market/ohlcv_bar_py.hpp"

#include "py/members.hpp"
#include "py/slots.hpp"

namespace vuzad {

namespace {

// Field access by member pointer, so that one getter and one setter serve
// each kind of field.
template <auto Field>
auto get_field(const PyOhlcvBar& b) {
    // An auto return type drops the reference, so the getter hands back a copy of the field, not a
    // view into the bar.
    return b.bar.*Field;
}

// Time and price fields get separate setters because their value types differ,
// std::optional<Instant> against double.
template <auto Field>
void set_time(PyOhlcvBar& b, std::optional<Instant> t) {
    b.bar.*Field = t;
}

template <auto Field>
void set_price(PyOhlcvBar& b, double v) {
    b.bar.*Field = v;
}

// The attribute comes back as an owned reference that goes through py::checked, like the other C
// API results in this file.
py::Ref attribute(PyObject* obj, const char* name) { return py::checked(PyObject_GetAttrString(obj, name)); }

}  // namespace

PyOhlcvBar PyOhlcvBar::create(std::optional<Instant> open_time, std::optional<Instant> close_time,
                              std::optional<double> open, std::optional<double> high, std::optional<double> low,
                              std::optional<double> close, std::optional<double> volume) {
    // The aggregate initialiser follows OhlcvBar's declared field order, so this list must keep
    // that order. For example, create(None, None, 1.0, None, None, None, None) gives open 1.0 and
    // NaN for the other four numbers.
    return PyOhlcvBar{OhlcvBar{open_time, close_time, open.value_or(nan_value), high.value_or(nan_value),
                               low.value_or(nan_value), close.value_or(nan_value), volume.value_or(nan_value)}};
}

py::Ref bar_to_dict(const OhlcvBar& bar) {
    py::Ref dict = py::checked(PyDict_New());
    const auto put = [&](const char* key, py::Ref value) {
        // PyDict_SetItemString does not steal the value, so each Ref still releases its own
        // reference when put returns.
        if (PyDict_SetItemString(dict.get(), key, value.get()) < 0) throw py::ErrorAlreadySet{};
    };
    put("open_time", py::to_py(bar.open_time));
    put("close_time", py::to_py(bar.close_time));
    put("open", py::to_py(bar.open));
    put("high", py::to_py(bar.high));
    put("low", py::to_py(bar.low));
    put("close", py::to_py(bar.close));
    put("volume", py::to_py(bar.volume));
    return dict;
}

py::Ref PyOhlcvBar::to_dict() const { return bar_to_dict(bar); }

PyOhlcvBar PyOhlcvBar::from_dict(py::Obj obj) {
    // Attributes, not items: any object with the seven attributes serves.
    OhlcvBar b;
    // Fields are read in a fixed order. The first attribute lookup or conversion that fails ends
    // the call, and no partial bar is returned.
    b.open_time = py::from_py<std::optional<Instant>>(attribute(obj.ptr, "open_time").get());
    b.close_time = py::from_py<std::optional<Instant>>(attribute(obj.ptr, "close_time").get());
    b.open = py::from_py<double>(attribute(obj.ptr, "open").get());
    b.high = py::from_py<double>(attribute(obj.ptr, "high").get());
    b.low = py::from_py<double>(attribute(obj.ptr, "low").get());
    b.close = py::from_py<double>(attribute(obj.ptr, "close").get());
    b.volume = py::from_py<double>(attribute(obj.ptr, "volume").get());
    return PyOhlcvBar{b};
}

}  // namespace vuzad

namespace vuzad::py {

std::vector<Member> ClassDef<PyOhlcvBar>::members() {
    using T = PyOhlcvBar;
    // The ctor's names follow the order of create's parameters. str and repr both map to
    // debug_text.
    return {
        ctor<T, &T::create, "open_time", "close_time", "open", "high", "low", "close", "volume">(),
        property<T, "open_time", &get_field<&OhlcvBar::open_time>, &set_time<&OhlcvBar::open_time>>(),
        property<T, "close_time", &get_field<&OhlcvBar::close_time>, &set_time<&OhlcvBar::close_time>>(),
        property<T, "open", &get_field<&OhlcvBar::open>, &set_price<&OhlcvBar::open>>(),
        property<T, "high", &get_field<&OhlcvBar::high>, &set_price<&OhlcvBar::high>>(),
        property<T, "low", &get_field<&OhlcvBar::low>, &set_price<&OhlcvBar::low>>(),
        property<T, "close", &get_field<&OhlcvBar::close>, &set_price<&OhlcvBar::close>>(),
        property<T, "volume", &get_field<&OhlcvBar::volume>, &set_price<&OhlcvBar::volume>>(),
        method<T, "merge", &T::merge, "other">(),
        method<T, "to_dict", &T::to_dict>(),
        method<T, "from_dict", &T::from_dict, "obj">(),
        slot<T, Py_tp_str, &T::debug_text>(),
        slot<T, Py_tp_repr, &T::debug_text>(),
    };
}

}  // namespace vuzad::py
