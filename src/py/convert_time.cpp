// Conversions of instants and durations, through the `datetime` module's
// public attributes, methods and type slots: the limited API has no datetime
// C API. And the time columns of a data frame.
#include "py/convert_time.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "core/fault.hpp"

namespace vuzad::py {

namespace {

// The `datetime` module's objects, imported on the first conversion and kept
// for the process. The interpreter lock serialises the one-time fill.
struct DatetimeApi {
    PyObject* datetime_type;
    PyObject* timedelta_type;
    PyObject* utc;
    PyObject* epoch;       // 1970-01-01T00:00:00+00:00
    PyObject* zero_delta;  // timedelta(0)
    // datetime's own subtraction, the function behind `datetime.__sub__`.
    binaryfunc subtract;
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
    // PyType_GetSlot reads a slot of a static type since 3.10.
    const auto subtract = reinterpret_cast<binaryfunc>(
        PyType_GetSlot(reinterpret_cast<PyTypeObject*>(datetime_type.get()), Py_nb_subtract));
    if (subtract == nullptr) fault("datetime has no subtraction slot");
    if (cell == nullptr) {
        // Kept for the life of the process, like the module itself.
        cell = new DatetimeApi{datetime_type.release(), timedelta_type.release(), utc.release(),
                               epoch.release(),         zero.release(),           subtract};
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
    Ref tz = attribute<"tzinfo">(o);
    if (tz.get() == Py_None) raise_type_error("expected a datetime with non-None tzinfo");
    if (tz.get() != api.utc) {
        // Any zone whose offset is zero at this instant is UTC, whichever
        // library made it (zoneinfo, pytz, pandas).
        Ref offset = checked(PyObject_CallMethodObjArgs(o, interned<"utcoffset">(), nullptr));
        const int zero = PyObject_RichCompareBool(offset.get(), api.zero_delta, Py_EQ);
        if (zero < 0) throw ErrorAlreadySet{};
        if (zero == 0) raise_value_error("expected datetime.timezone.utc");
    }
    // datetime's own subtraction, called as the function it is: the same
    // result for every subclass, without a subclass's slower override (pandas
    // Timestamp) and without the call machinery of `datetime.__sub__`.
    Ref delta = checked(api.subtract(o, api.epoch));
    const std::int64_t days = int_attr(delta.get(), interned<"days">());
    const std::int64_t secs = int_attr(delta.get(), interned<"seconds">());
    const std::int64_t micros = int_attr(delta.get(), interned<"microseconds">());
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
    const std::int64_t days = int_attr(o, interned<"days">());
    const std::int64_t secs = int_attr(o, interned<"seconds">());
    const std::int64_t micros = int_attr(o, interned<"microseconds">());
    return Duration{days * seconds_per_day + secs, static_cast<std::uint32_t>(micros * 1000)};
}

Ref Convert<Duration>::to(Duration d) {
    const DatetimeApi& api = datetime_api();
    const std::int64_t days = floor_div(d.secs, seconds_per_day);
    const std::int64_t secs = floor_mod(d.secs, seconds_per_day);
    return checked(PyObject_CallFunction(api.timedelta_type, "LLL", static_cast<long long>(days),
                                         static_cast<long long>(secs), static_cast<long long>(d.nanos / 1000)));
}

// ---- time columns ----

namespace {

std::string text_attribute(PyObject* obj, PyObject* name) {
    Ref v = checked(PyObject_GetAttr(obj, name));
    return PyUnicode_Check(v.get()) ? from_py<std::string>(v.get()) : std::string();
}

bool is_missing_time_type(PyTypeObject* type) {
    auto* t = reinterpret_cast<PyObject*>(type);
    return text_attribute(t, interned<"__name__">()) == "NaTType" &&
           text_attribute(t, interned<"__module__">()).starts_with("pandas");
}

// pandas writes a missing time as NaT, a datetime subclass without a zone.
// It reads as an absent time, like None, so that a frame made by `to_pandas`
// reads back. Recognised by its type, remembered across the elements of a
// column so that each costs one pointer comparison. The type is held: an
// element's conversion may run code that frees the last object of a type,
// and another type made at its address would pass for it.
class ColumnTime {
public:
    std::optional<Instant> operator()(PyObject* item) {
        if (item == Py_None) return std::nullopt;
        PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(item));
        if (type != seen_.get()) {
            seen_is_missing_ = is_missing_time_type(Py_TYPE(item));
            seen_ = Ref::borrow(type);
        }
        if (seen_is_missing_) return std::nullopt;
        return from_py<Instant>(item);
    }

private:
    Ref seen_;
    bool seen_is_missing_ = false;
};

// Whether the zone `tz` has offset zero at every instant, so that the
// element walk, which asks each instant's offset, accepts every one:
// `timezone.utc`, or a zone of the time-zone libraries that say so by
// giving an offset of zero for no particular date (`utcoffset(None)`), as
// `datetime.timezone`, zoneinfo, pytz and dateutil do only for a fixed
// offset. Any other zone is asked instant by instant, by the element walk.
bool is_fixed_utc(PyObject* tz) {
    const DatetimeApi& api = datetime_api();
    if (tz == api.utc) return true;
    const std::string module = text_attribute(reinterpret_cast<PyObject*>(Py_TYPE(tz)), interned<"__module__">());
    const auto from = [&](std::string_view library) {
        return module == library || (module.starts_with(library) && module[library.size()] == '.');
    };
    if (!(module == "datetime" && Py_TYPE(tz) == Py_TYPE(api.utc)) && !from("zoneinfo") && !from("pytz") &&
        !from("dateutil.tz")) {
        return false;
    }
    PyObject* offset = PyObject_CallMethodObjArgs(tz, interned<"utcoffset">(), Py_None, nullptr);
    if (offset == nullptr) {
        // A zone that cannot answer is left to the element walk, which asks it
        // instant by instant and raises what it raises.
        if (!PyErr_ExceptionMatches(PyExc_Exception)) throw ErrorAlreadySet{};
        PyErr_Clear();
        return false;
    }
    const Ref held = Ref::steal(offset);
    if (!PyObject_TypeCheck(offset, reinterpret_cast<PyTypeObject*>(api.timedelta_type))) return false;
    const int zero = PyObject_RichCompareBool(offset, api.zero_delta, Py_EQ);
    if (zero < 0) throw ErrorAlreadySet{};
    return zero != 0;
}

// The counts of each unit in one second.
std::int64_t counts_per_second(const std::string& unit) {
    if (unit == "s") return 1;
    if (unit == "ms") return 1'000;
    if (unit == "us") return 1'000'000;
    if (unit == "ns") return 1'000'000'000;
    return 0;
}

// The range of `datetime` (datetime.min and datetime.max), outside which
// a Timestamp cannot be made: such a column goes element by element and
// fails as its iteration does.
constexpr std::int64_t first_second = -62'135'596'800;  // 0001-01-01T00:00:00
constexpr std::int64_t last_second = 253'402'300'799;   // 9999-12-31T23:59:59
constexpr std::int64_t nanos_per_second = 1'000'000'000;
constexpr std::int64_t missing_count = std::numeric_limits<std::int64_t>::min();  // NaT

// Whether every count but NaT of `counts`, in units of 1 / `per_second` s,
// lies in datetime's range. Nanosecond counts always do: int64 reaches only
// the years 1677 to 2262 in them.
bool in_datetime_range(const NativeBuffer<std::int64_t>& counts, std::int64_t per_second) {
    if (per_second == nanos_per_second) return true;
    const std::int64_t least = first_second * per_second;
    const std::int64_t most = last_second * per_second + (per_second - 1);
    std::array<std::int64_t, buffer_part> part;
    bool in_range = true;
    for_each_part(counts.size(), [&](std::size_t from, std::size_t n) {
        const std::span<std::int64_t> chunk(part.data(), n);
        counts.copy(from, chunk);
        for (const std::int64_t count : chunk) in_range &= count == missing_count || (count >= least && count <= most);
    });
    return in_range;
}

// The instants of counts in units of 1 / PerSecond s, NaT absent. The
// fraction is never negative: its whole microseconds are rounded down, as
// a Timestamp's datetime fields hold them.
template <std::int64_t PerSecond>
void instants_of(std::span<const std::int64_t> counts, std::optional<Instant>* out) noexcept {
    constexpr std::int64_t micros_per_second = 1'000'000;
    constexpr std::int64_t nanos_per_count = PerSecond >= micros_per_second ? 1'000 : nanos_per_second / PerSecond;
    constexpr std::int64_t counts_per_micro = PerSecond >= micros_per_second ? PerSecond / micros_per_second : 1;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const std::int64_t count = counts[i];
        if (count == missing_count) {
            out[i] = std::nullopt;
            continue;
        }
        const std::int64_t fraction = floor_mod(count, PerSecond);
        out[i] = Instant{floor_div(count, PerSecond),
                         static_cast<std::uint32_t>(fraction / counts_per_micro * nanos_per_count)};
    }
}

}  // namespace

std::optional<UtcCounts> UtcCounts::of(PyObject* o) {
    if (!is_pandas(o, "Series")) return std::nullopt;
    Ref dtype = attribute<"dtype">(o);
    if (!is_pandas(dtype.get(), "DatetimeTZDtype")) return std::nullopt;
    Ref tz = attribute<"tz">(dtype.get());
    if (!is_fixed_utc(tz.get())) return std::nullopt;
    const std::int64_t per_second = counts_per_second(text_attribute(dtype.get(), interned<"unit">()));
    if (per_second == 0) return std::nullopt;
    // The column without its zone holds the same instants in UTC, as a
    // datetime64 array whose counts an int64 view of the same memory gives.
    Ref accessor = attribute<"dt">(o);
    Ref naive = checked(PyObject_CallMethodObjArgs(accessor.get(), interned<"tz_convert">(), Py_None, nullptr));
    Ref values = checked(PyObject_CallMethodObjArgs(naive.get(), interned<"to_numpy">(), nullptr));
    if (!is_ndarray(values.get())) return std::nullopt;
    Ref view = checked(PyObject_CallMethodObjArgs(values.get(), interned<"view">(), interned<"int64">(), nullptr));
    std::optional<NativeBuffer<std::int64_t>> counts = NativeBuffer<std::int64_t>::of(view.get());
    if (!counts || !in_datetime_range(*counts, per_second)) return std::nullopt;
    return UtcCounts(std::move(*counts), per_second);
}

void UtcCounts::copy(std::size_t from, std::span<std::optional<Instant>> out) const {
    std::array<std::int64_t, buffer_part> part;
    for_each_part(out.size(), [&](std::size_t done, std::size_t n) {
        const std::span<std::int64_t> counts(part.data(), n);
        counts_.copy(from + done, counts);
        std::optional<Instant>* const times = out.data() + done;
        switch (per_second_) {
            case 1:
                instants_of<1>(counts, times);
                break;
            case 1'000:
                instants_of<1'000>(counts, times);
                break;
            case 1'000'000:
                instants_of<1'000'000>(counts, times);
                break;
            default:
                instants_of<nanos_per_second>(counts, times);
                break;
        }
    });
}

std::vector<std::optional<Instant>> UtcCounts::to_vector() const { return all_parts<std::optional<Instant>>(*this); }

std::vector<std::optional<Instant>> time_elements(PyObject* o) {
    return sequence_to_vector<std::optional<Instant>>(o, ColumnTime{});
}

}  // namespace vuzad::py
