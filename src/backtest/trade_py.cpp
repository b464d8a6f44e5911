/*
 * Exposes Signal, TradeEvent, TradeDirection and Trade to Python. Each Py wrapper holds one engine
 * value in value. The free functions in the anonymous namespace build or read that value, and each
 * ClassDef members list binds them as methods, properties, class attributes or slots. Signal's
 * kinds become methods named Hold, Size and so on, and its two labels can be read and set.
 * TradeEvent and Trade offer getters only, plus to_dict, which builds new dicts. TradeDirection
 * compares equal to its own kind or to 1 and -1.
 */
#include "backtest/trade_py.hpp"

#include "py/members.hpp"
#include "py/slots.hpp"

namespace vuzad {

namespace {

// ---- Signal ----

PySignal hold() { return PySignal::of_kind(SignalKind{SignalKind::Hold{}}); }
// The sign of size gives the side: positive buys, negative sells.
PySignal size(double size) { return PySignal::of_kind(SignalKind{SignalKind::Size{size}}); }
PySignal equity_pct(double equity_pct) { return PySignal::of_kind(SignalKind{SignalKind::EquityPct{equity_pct}}); }
PySignal close_all() { return PySignal::of_kind(SignalKind{SignalKind::CloseAll{}}); }
// These are shortcuts for EquityPct at a full +1.0 or -1.0 of equity.
PySignal go_long() { return equity_pct(1.0); }
PySignal go_short() { return equity_pct(-1.0); }

// The two labels, by member pointer: one getter and one setter serve both.
template <auto Field>
std::optional<std::string> get_label(const PySignal& s) {
    // Returns a copy of the optional label.
    return s.value.*Field;
}
template <auto Field>
void set_label(PySignal& s, std::optional<std::string> text) {
    s.value.*Field = std::move(text);
}

// ---- TradeEvent ----

template <auto Field>
auto get_event_field(const PyTradeEvent& e) {
    // auto takes the field's own type, so one template serves optional strings, bar indices and
    // the price.
    return e.value.*Field;
}

py::Ref event_dict(const TradeEvent& e) {
    py::Ref dict = py::checked(PyDict_New());
    const auto put = [&](const char* key, py::Ref value) {
        // PyDict_SetItemString returns a negative value with a Python error set. Throwing
        // ErrorAlreadySet passes that error on unchanged.
        if (PyDict_SetItemString(dict.get(), key, value.get()) < 0) throw py::ErrorAlreadySet{};
    };
    put("id", py::to_py(e.id));
    put("order_bar_index", py::to_py(e.order_bar_index));
    put("fill_bar_index", py::to_py(e.fill_bar_index));
    put("price", py::to_py(e.price));
    put("comment", py::to_py(e.comment));
    return dict;
}

py::Ref optional_event_dict(const std::optional<TradeEvent>& e) {
    // An absent event becomes None, a borrowed reference to the singleton.
    return e ? event_dict(*e) : py::Ref::borrow(Py_None);
}

// ---- TradeDirection ----

py::Ref direction_object(TradeDirection d) { return py::to_py(PyTradeDirection{d}); }
py::Ref long_direction() { return direction_object(TradeDirection::Long); }
py::Ref short_direction() { return direction_object(TradeDirection::Short); }

// NotImplemented lets Python try the other operand's comparison, then fall back to identity for ==
// and !=.
py::Ref not_implemented() { return py::Ref::borrow(Py_NotImplemented); }

// ---- Trade ----

double trade_size(const PyTrade& t) { return t.value.size; }
double trade_pnl(const PyTrade& t) { return t.value.pnl; }
bool trade_is_active(const PyTrade& t) { return t.value.is_active(); }
bool trade_is_closed(const PyTrade& t) { return t.value.is_closed(); }
// Derived from size on every read: a zero size reads Long and a NaN size reads Short.
PyTradeDirection trade_direction_of(const PyTrade& t) { return PyTradeDirection{trade_direction(t.value.size)}; }

template <auto Field>
std::optional<PyTradeEvent> trade_event(const PyTrade& t) {
    // Binding a reference avoids copying the event before the presence check.
    const std::optional<TradeEvent>& e = t.value.*Field;
    if (!e) return std::nullopt;
    return PyTradeEvent{*e};
}

}  // namespace

// Gives the same dict shape that PyTrade::to_dict nests under entry and exit.
py::Ref PyTradeEvent::to_dict() const { return event_dict(value); }

std::string PyTradeDirection::debug_text() const {
    return value == TradeDirection::Long ? "TradeDirection.Long" : "TradeDirection.Short";
}

py::Ref PyTradeDirection::compare(PyObject* other, int op) const {
    // Ordering operators get NotImplemented, so Python raises TypeError for < between directions.
    if (op != Py_EQ && op != Py_NE) return not_implemented();
    bool equal = false;
    if (py::instance_or_null<PyTradeDirection>(other) != nullptr) {
        equal = py::Shared<PyTradeDirection>(other).get().value == value;
    } else {
        std::int64_t n = 0;
        try {
            // Long is 1 and Short is -1, so TradeDirection.Long == 1 is true and
            // TradeDirection.Long == -1 is false.
            n = py::from_py<std::int64_t>(other);
        } catch (const py::ErrorAlreadySet&) {
            // Not an integer, or not one in range: the interpreter falls back
            // to identity. Any other error (KeyboardInterrupt from `__index__`,
            // a MemoryError) is the caller's.
            if (!PyErr_ExceptionMatches(PyExc_TypeError) && !PyErr_ExceptionMatches(PyExc_OverflowError)) throw;
            // The pending TypeError or OverflowError must be cleared before returning normally.
            // Otherwise a result would come back with an exception still set.
            PyErr_Clear();
            return not_implemented();
        }
        equal = n == as_int();
    }
    // != is the negation of the same equality test.
    return py::to_py(op == Py_EQ ? equal : !equal);
}

// Builds the dict key by key; any failed insert throws and leaves the error set for Python.
py::Ref PyTrade::to_dict() const {
    py::Ref dict = py::checked(PyDict_New());
    const auto put = [&](const char* key, py::Ref v) {
        if (PyDict_SetItemString(dict.get(), key, v.get()) < 0) throw py::ErrorAlreadySet{};
    };
    put("size", py::to_py(value.size));
    put("pnl", py::to_py(value.pnl));
    // An absent entry or exit is stored as None.
    put("entry", optional_event_dict(value.entry));
    put("exit", optional_event_dict(value.exit));
    return dict;
}

}  // namespace vuzad

namespace vuzad::py {

// Size and EquityPct take one keyword each. Long and Short build EquityPct signals of +1.0 and
// -1.0.
std::vector<Member> ClassDef<PySignal>::members() {
    using T = PySignal;
    return {
        method<T, "Hold", &hold>(),
        method<T, "Size", &size, "size">(),
        method<T, "EquityPct", &equity_pct, "equity_pct">(),
        method<T, "CloseAll", &close_all>(),
        method<T, "Long", &go_long>(),
        method<T, "Short", &go_short>(),
        property<T, "id", &get_label<&Signal::id>, &set_label<&Signal::id>>(),
        property<T, "comment", &get_label<&Signal::comment>, &set_label<&Signal::comment>>(),
    };
}

// Each property has a getter only.
std::vector<Member> ClassDef<PyTradeEvent>::members() {
    using T = PyTradeEvent;
    return {
        property<T, "id", &get_event_field<&TradeEvent::id>>(),
        property<T, "order_bar_index", &get_event_field<&TradeEvent::order_bar_index>>(),
        property<T, "fill_bar_index", &get_event_field<&TradeEvent::fill_bar_index>>(),
        property<T, "price", &get_event_field<&TradeEvent::price>>(),
        property<T, "comment", &get_event_field<&TradeEvent::comment>>(),
        method<T, "to_dict", &T::to_dict>(),
    };
}

// repr comes from debug_text, and int() gives 1 or -1 through as_int.
std::vector<Member> ClassDef<PyTradeDirection>::members() {
    using T = PyTradeDirection;
    return {
        class_attr("Long", &long_direction),   class_attr("Short", &short_direction),
        slot<T, Py_tp_repr, &T::debug_text>(), slot<T, Py_nb_int, &T::as_int>(),
        slot_richcompare<T, &T::compare>(),
    };
}

// direction, is_active and is_closed are computed from the held trade each time they are read.
std::vector<Member> ClassDef<PyTrade>::members() {
    using T = PyTrade;
    return {
        property<T, "size", &trade_size>(
            "the direction and the number of contracts traded in the closed trade. If the value is > 0, the market "
            "position was long."),
        property<T, "entry", &trade_event<&Trade::entry>>(),
        property<T, "exit", &trade_event<&Trade::exit>>(),
        property<T, "pnl", &trade_pnl>(),
        property<T, "direction", &trade_direction_of>(),
        property<T, "is_active", &trade_is_active>(),
        property<T, "is_closed", &trade_is_closed>(),
        method<T, "to_dict", &T::to_dict>(),
    };
}

}  // namespace vuzad::py
