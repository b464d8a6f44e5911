/*
 * Exposes Timeframe to Python through a factory per unit, Unknown, from_str and from_duration, a
 * count property per unit and a duration property. from_str takes its argument through
 * Convert<TimeframeText>, which turns a str with no UTF-8 form into Unknown rather than an error.
 * The duration conversions raise ValueError on input they cannot represent.
 */
#include "market/timeframe_py.hpp"

#include "py/members.hpp"
#include "py/slots.hpp"

namespace vuzad {

namespace {

using Unit = Timeframe::Unit;

template <Unit U>
PyTimeframe of_unit(std::uint64_t value) {
    // The count is not checked, so Years(0) is accepted.
    return PyTimeframe{Timeframe{U, value}};
}

PyTimeframe unknown() { return PyTimeframe{Timeframe::unknown()}; }

PyTimeframe from_str(TimeframeText timeframe) {
    return PyTimeframe{timeframe.utf8 ? Timeframe::from_str(*timeframe.utf8) : Timeframe::unknown()};
}

PyTimeframe from_duration(Duration duration) {
    // Only the whole seconds are read; under one second, or negative, raises ValueError.
    const auto tf = Timeframe::from_seconds(duration.secs);
    if (!tf) py::raise_value_error("Invalid duration");
    return PyTimeframe{*tf};
}

// The count when the timeframe is of unit U, else None.
template <Unit U>
std::optional<std::uint64_t> count_of(const PyTimeframe& t) {
    // For example, Hours(4).minutes is None.
    if (t.value.unit != U) return std::nullopt;
    return t.value.count;
}

bool is_unknown(const PyTimeframe& t) { return t.value.unit == Unit::Unknown; }

Duration duration_of(const PyTimeframe& t) {
    const auto d = t.value.to_duration();
    // Ticks, Ranges and Unknown raise ValueError here. A count too large for a duration reaches
    // the fault in to_duration instead.
    if (!d) py::raise_value_error("Invalid timeframe");
    return *d;
}

}  // namespace

}  // namespace vuzad

namespace vuzad::py {

TimeframeText Convert<TimeframeText>::from(PyObject* o) {
    if (!PyUnicode_Check(o)) raise_cannot_convert(o, "str");
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(o, &size);
    if (data == nullptr) {
        // Only the encode error is absorbed, and it is cleared so that no exception stays pending;
        // any other failure propagates. The size keeps embedded NUL characters, which then count
        // as unit text.
        if (!PyErr_ExceptionMatches(PyExc_UnicodeEncodeError)) throw ErrorAlreadySet{};
        PyErr_Clear();
        return TimeframeText{};
    }
    return TimeframeText{std::string(data, static_cast<std::size_t>(size))};
}

std::vector<Member> ClassDef<PyTimeframe>::members() {
    using T = PyTimeframe;
    // str gives the short text such as 15m, and repr gives the debug form such as Minutes(15).
    return {
        method<T, "from_str", &from_str, "timeframe">(),
        method<T, "Years", &of_unit<Unit::Years>, "value">(),
        method<T, "Months", &of_unit<Unit::Months>, "value">(),
        method<T, "Weeks", &of_unit<Unit::Weeks>, "value">(),
        method<T, "Days", &of_unit<Unit::Days>, "value">(),
        method<T, "Hours", &of_unit<Unit::Hours>, "value">(),
        method<T, "Minutes", &of_unit<Unit::Minutes>, "value">(),
        method<T, "Seconds", &of_unit<Unit::Seconds>, "value">(),
        method<T, "Ticks", &of_unit<Unit::Ticks>, "value">(),
        method<T, "Ranges", &of_unit<Unit::Ranges>, "value">(),
        method<T, "Unknown", &unknown>(),
        method<T, "from_duration", &from_duration, "duration">(),
        property<T, "years", &count_of<Unit::Years>>(),
        property<T, "months", &count_of<Unit::Months>>(),
        property<T, "weeks", &count_of<Unit::Weeks>>(),
        property<T, "days", &count_of<Unit::Days>>(),
        property<T, "hours", &count_of<Unit::Hours>>(),
        property<T, "minutes", &count_of<Unit::Minutes>>(),
        property<T, "seconds", &count_of<Unit::Seconds>>(),
        property<T, "ticks", &count_of<Unit::Ticks>>(),
        property<T, "ranges", &count_of<Unit::Ranges>>(),
        property<T, "unknown", &is_unknown>(),
        property<T, "duration", &duration_of>(),
        slot<T, Py_tp_str, &T::text>(),
        slot<T, Py_tp_repr, &T::debug_text>(),
    };
}

}  // namespace vuzad::py
