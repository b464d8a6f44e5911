// Conversions of instants and durations, through the `datetime` module's
// public attributes and methods: the limited API has no datetime C API.
#include "py/convert.hpp"

#include "core/instant.hpp"

namespace vuzad::py {

namespace {

// The `datetime` module's objects, imported on the first conversion and kept
// for the process. The interpreter lock serialises the one-time fill.
struct DatetimeApi {
    PyObject* datetime_type;
    PyObject* timedelta_type;
    PyObject* utc;
    PyObject* epoch;       // 1970-01-01T00:00:00+00:00
    PyObject* subtract;    // datetime.__sub__
    PyObject* zero_delta;  // timedelta(0)
    PyObject* name_tzinfo;
    PyObject* name_utcoffset;
    PyObject* name_days;
    PyObject* name_seconds;
    PyObject* name_microseconds;
};

const DatetimeApi& datetime_api() {
    static const DatetimeApi* cell = nullptr;
    if (cell != nullptr) return *cell;
    Ref module = checked(PyImport_ImportModule("datetime"));
    Ref datetime_type = checked(PyObject_GetAttrString(module.get(), "datetime"));
    Ref timedelta_type = checked(PyObject_GetAttrString(module.get(), "timedelta"));
    Ref timezone = checked(PyObject_GetAttrString(module.get(), "timezone"));
    Ref utc = checked(PyObject_GetAttrString(timezone.get(), "utc"));
    Ref epoch = checked(PyObject_CallFunction(datetime_type.get(), "iiiiiiiO", 1970, 1, 1, 0, 0, 0, 0, utc.get()));
    Ref zero = checked(PyObject_CallFunction(timedelta_type.get(), "i", 0));
    Ref subtract = checked(PyObject_GetAttrString(datetime_type.get(), "__sub__"));
    const auto intern = [](const char* s) { return checked(PyUnicode_InternFromString(s)).release(); };
    if (cell == nullptr) {
        // Kept for the life of the process, like the module itself.
        cell = new DatetimeApi{datetime_type.release(), timedelta_type.release(), utc.release(),
                               epoch.release(),         subtract.release(),       zero.release(),
                               intern("tzinfo"),        intern("utcoffset"),      intern("days"),
                               intern("seconds"),       intern("microseconds")};
    }
    return *cell;
}

std::int64_t int_attr(PyObject* o, PyObject* name) {
    Ref v = checked(PyObject_GetAttr(o, name));
    return from_py<std::int64_t>(v.get());
}

}  // namespace

Instant Convert<Instant>::from(PyObject* o) {
    const DatetimeApi& api = datetime_api();
    const int is_datetime = PyObject_IsInstance(o, api.datetime_type);
    if (is_datetime < 0) throw ErrorAlreadySet{};
    if (is_datetime == 0) raise_cannot_convert(o, "datetime");
    Ref tz = checked(PyObject_GetAttr(o, api.name_tzinfo));
    if (tz.get() == Py_None) raise_type_error("expected a datetime with non-None tzinfo");
    if (tz.get() != api.utc) {
        // Any zone whose offset is zero at this instant is UTC, whichever
        // library made it (zoneinfo, pytz, pandas).
        Ref offset = checked(PyObject_CallMethodObjArgs(o, api.name_utcoffset, nullptr));
        const int zero = PyObject_RichCompareBool(offset.get(), api.zero_delta, Py_EQ);
        if (zero < 0) throw ErrorAlreadySet{};
        if (zero == 0) raise_value_error("expected datetime.timezone.utc");
    }
    // datetime's own subtraction: the same days, seconds and microseconds for
    // every subclass, without a subclass's slower override (pandas Timestamp).
    Ref delta = checked(PyObject_CallFunctionObjArgs(api.subtract, o, api.epoch, nullptr));
    const std::int64_t days = int_attr(delta.get(), api.name_days);
    const std::int64_t secs = int_attr(delta.get(), api.name_seconds);
    const std::int64_t micros = int_attr(delta.get(), api.name_microseconds);
    return Instant{days * seconds_per_day + secs, static_cast<std::uint32_t>(micros * 1000)};
}

Ref Convert<Instant>::to(Instant t) {
    const DatetimeApi& api = datetime_api();
    const CivilTime c = civil_from_instant(t);
    if (c.year < 1 || c.year > 9999) raise_value_error("invalid or out-of-range date");
    return checked(PyObject_CallFunction(api.datetime_type, "iiiiiiiO", static_cast<int>(c.year),
                                         static_cast<int>(c.month), static_cast<int>(c.day), static_cast<int>(c.hour),
                                         static_cast<int>(c.minute), static_cast<int>(c.second),
                                         static_cast<int>(c.nanos / 1000), api.utc));
}

Duration Convert<Duration>::from(PyObject* o) {
    const DatetimeApi& api = datetime_api();
    const int is_delta = PyObject_IsInstance(o, api.timedelta_type);
    if (is_delta < 0) throw ErrorAlreadySet{};
    if (is_delta == 0) raise_cannot_convert(o, "timedelta");
    const std::int64_t days = int_attr(o, api.name_days);
    const std::int64_t secs = int_attr(o, api.name_seconds);
    const std::int64_t micros = int_attr(o, api.name_microseconds);
    return Duration{days * seconds_per_day + secs, static_cast<std::uint32_t>(micros * 1000)};
}

Ref Convert<Duration>::to(Duration d) {
    const DatetimeApi& api = datetime_api();
    const std::int64_t days = floor_div(d.secs, seconds_per_day);
    const std::int64_t secs = d.secs - days * seconds_per_day;
    return checked(PyObject_CallFunction(api.timedelta_type, "LLL", static_cast<long long>(days),
                                         static_cast<long long>(secs), static_cast<long long>(d.nanos / 1000)));
}

}  // namespace vuzad::py
