#include "market/ohlcv_py.hpp"

#include <algorithm>
#include <limits>
#include <span>
#include <utility>
#include <variant>

#include "core/fault.hpp"
#include "market/resample.hpp"
#include "py/convert_time.hpp"
#include "py/members.hpp"
#include "py/slots.hpp"

namespace vuzad {

namespace {

std::vector<PyOhlcvBar> wrap_bars(const std::vector<OhlcvBar>& bars) {
    std::vector<PyOhlcvBar> out;
    out.reserve(bars.size());
    for (const OhlcvBar& b : bars) out.push_back(PyOhlcvBar{b});
    return out;
}

std::vector<OhlcvBar> unwrap_bars(std::vector<PyOhlcvBar> bars) {
    std::vector<OhlcvBar> out;
    out.reserve(bars.size());
    for (PyOhlcvBar& b : bars) out.push_back(b.bar);
    return out;
}

std::optional<PyOhlcvBar> wrap_bar(const std::optional<OhlcvBar>& bar) {
    if (!bar) return std::nullopt;
    return PyOhlcvBar{*bar};
}

// A new, independent store cut from `source`, which lends it its timeframe
// (read after the bars were copied).
PyOhlcv derived(const ArcOhlcv& source, std::vector<OhlcvBar> bars) {
    ArcOhlcv out = ArcOhlcv::from_bars(std::move(bars));
    out.set_timeframe(source.timeframe());
    return PyOhlcv{std::move(out)};
}

void set_timeframe(PyOhlcv& o, PyTimeframe timeframe) { o.store.set_timeframe(timeframe.value); }

template <auto Column>
auto column_of(const PyOhlcv& o) {
    return (o.store.*Column)();
}

// ---- reading a column-oriented object ----

// Whether `obj` has the attribute: an AttributeError means it has not, and
// any other error is raised.
bool has_attribute(PyObject* obj, const char* name) {
    if (PyObject* value = PyObject_GetAttrString(obj, name)) {
        const py::Ref held = py::Ref::steal(value);
        return true;
    }
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw py::ErrorAlreadySet{};
    PyErr_Clear();
    return false;
}

// The attribute `name` of `df`, which `df` has; empty when it is None. A
// str is text, not a column.
py::Ref column_value(PyObject* df, const char* name) {
    py::Ref value = py::checked(PyObject_GetAttrString(df, name));
    if (value.get() == Py_None) return {};
    if (PyUnicode_Check(value.get())) {
        py::raise_type_error(std::string("column '") + name + "' is a str, not a sequence of values");
    }
    return value;
}

// A column of a load: its values converted element by element, or a buffer
// that the bars are filled from a part at a time (NativeBuffer, UtcCounts).
template <class T, class Buffer>
class LoadColumn {
public:
    explicit LoadColumn(std::variant<std::vector<T>, Buffer> values) : values_(std::move(values)) {}
    // The buffer's elements copied now, for a column whose buffer may change
    // before the bars are made.
    void settle() {
        if (const Buffer* buffer = std::get_if<Buffer>(&values_)) values_ = buffer->to_vector();
    }
    // Parts of a vector are its own elements; a buffer's are copied into the room.
    const T* operator()(std::size_t from, std::size_t n, T* room) const {
        if (const auto* v = std::get_if<std::vector<T>>(&values_)) return v->data() + from;
        std::get<Buffer>(values_).copy(from, std::span<T>(room, n));
        return room;
    }
    // Valid while this column lives.
    ColumnParts<T> parts() const {
        return {std::visit([](const auto& v) -> std::size_t { return v.size(); }, values_), *this};
    }

private:
    std::variant<std::vector<T>, Buffer> values_;
};

using PriceLoad = LoadColumn<double, py::NativeBuffer<double>>;
using TimeLoad = LoadColumn<std::optional<Instant>, py::UtcCounts>;

// Whether reading an attribute of `df` runs only pandas' code or none: a
// pandas DataFrame, or a types.SimpleNamespace.
bool attributes_run_no_caller_code(PyObject* df) {
    return py::is_pandas(df, "DataFrame") || py::type_is(Py_TYPE(df), "types", "SimpleNamespace");
}

// The seven columns of `df`, each through the sequence conversion of its
// element type: a float buffer, a pandas column of float64 or one of
// datetime64 in UTC is read in one pass, any other sequence element by
// element. The one-pass columns are copied when the bars are filled, so that
// a frame is loaded beside its bars alone, not beside a copy of every column
// too; that is only done where no code of the caller can run between the
// reading of a column and the bars, which could write into its buffer: a
// frame whose attributes run none, and no later column read element by
// element (whose elements' conversions may run any code).
class FrameColumns {
public:
    explicit FrameColumns(PyObject* df) : df_(df), defer_(attributes_run_no_caller_code(df)) {
        // Attributes, not items, in a fixed order: any object with one
        // attribute per column serves. The first failing column ends the call.
        open_ = price("open");
        high_ = price("high");
        low_ = price("low");
        close_ = price("close");
        volume_ = price("volume");
        open_time_ = time("open_time");
        close_time_ = time("close_time");
    }

    std::vector<OhlcvBar> bars() const {
        return zip_ohlcv_bars(parts(open_time_), parts(close_time_), parts(open_), parts(high_), parts(low_),
                              parts(close_), parts(volume_), py::buffer_part);
    }

private:
    std::optional<PriceLoad> price(const char* name) {
        if (!has_attribute(df_, name)) return std::nullopt;
        return column(column_value(df_, name), &py::float_column_buffer, &py::float_elements);
    }

    // The attribute `name`, or "time" when `df` has no attribute `name`.
    std::optional<TimeLoad> time(const char* name) {
        if (!has_attribute(df_, name)) {
            name = "time";
            if (!has_attribute(df_, name)) return std::nullopt;
        }
        return column(column_value(df_, name), &py::UtcCounts::of, &py::time_elements);
    }

    template <class T, class Buffer>
    std::optional<LoadColumn<T, Buffer>> column(const py::Ref& value, std::optional<Buffer> (*buffer)(PyObject*),
                                                std::vector<T> (*elements)(PyObject*)) {
        if (!value) return std::nullopt;
        if (std::optional<Buffer> b = buffer(value.get())) {
            std::optional<LoadColumn<T, Buffer>> out(std::in_place, std::move(*b));
            if (!defer_) out->settle();
            return out;
        }
        settle_all();
        return std::optional<LoadColumn<T, Buffer>>(std::in_place, elements(value.get()));
    }

    void settle_all() {
        for (std::optional<PriceLoad>* c : {&open_, &high_, &low_, &close_, &volume_}) {
            if (*c) (*c)->settle();
        }
        for (std::optional<TimeLoad>* c : {&open_time_, &close_time_}) {
            if (*c) (*c)->settle();
        }
    }

    template <class C>
    static auto parts(const std::optional<C>& column) -> std::optional<decltype(column->parts())> {
        if (!column) return std::nullopt;
        return column->parts();
    }

    PyObject* df_;
    bool defer_;
    std::optional<PriceLoad> open_, high_, low_, close_, volume_;
    std::optional<TimeLoad> open_time_, close_time_;
};

}  // namespace

PyOhlcv PyOhlcv::from_bars(std::vector<PyOhlcvBar> bars) {
    return PyOhlcv{ArcOhlcv::from_bars(unwrap_bars(std::move(bars)))};
}

PyOhlcv PyOhlcv::from_pandas(py::Obj df, std::optional<PyTimeframe> timeframe) {
    ArcOhlcv store = ArcOhlcv::from_bars(FrameColumns(df.ptr).bars());
    if (timeframe) store.set_timeframe(timeframe->value);
    return PyOhlcv{std::move(store)};
}

std::vector<PyOhlcvBar> PyOhlcv::bars() const { return wrap_bars(store.bars()); }

PyOhlcv PyOhlcv::slice(SliceArg s) const {
    const std::uint64_t n = store.len();
    Py_ssize_t start = 0, stop = 0, step = 0;
    if (PySlice_Unpack(s.slice.get(), &start, &stop, &step) < 0) throw py::ErrorAlreadySet{};
    if (step < 0) fault("Negative step is not supported");
    PySlice_AdjustIndices(static_cast<Py_ssize_t>(n), &start, &stop, step);
    std::vector<OhlcvBar> bars;
    if (start < stop) {
        bars = store.copy_range(static_cast<std::uint64_t>(start), static_cast<std::uint64_t>(stop),
                                static_cast<std::uint64_t>(step));
    }
    return derived(store, std::move(bars));
}

PyOhlcv PyOhlcv::head(std::uint64_t count) const {
    const std::uint64_t n = store.len();
    return derived(store, store.copy_range(0, std::min(count, n)));
}

PyOhlcv PyOhlcv::tail(std::uint64_t count) const {
    const std::uint64_t n = store.len();
    return derived(store, store.copy_range(n - std::min(count, n), n));
}

PyOhlcv PyOhlcv::resample(PyTimeframe timeframe, bool align_utc) const {
    // The source stays held shared for the whole computation.
    std::vector<OhlcvBar> bars =
        store.read([&](const Ohlcv& o) { return vuzad::resample(o.bars, timeframe.value, align_utc); });
    ArcOhlcv out = ArcOhlcv::from_bars(std::move(bars));
    out.set_timeframe(timeframe.value);
    return PyOhlcv{std::move(out)};
}

std::tuple<bool, std::vector<std::string>> PyOhlcv::sanity_check() const {
    std::optional<std::vector<std::string>> problems = store.sanity_check();
    if (!problems) return {true, {}};
    return {false, std::move(*problems)};
}

py::Ref ohlcv_to_dict(const OhlcvReader& reader) {
    py::Ref dict = py::checked(PyDict_New());
    const auto put = [&](const char* key, py::Ref value) {
        if (PyDict_SetItemString(dict.get(), key, value.get()) < 0) throw py::ErrorAlreadySet{};
    };
    put("open_time", py::to_py(reader.open_time()));
    put("close_time", py::to_py(reader.close_time()));
    put("open", py::to_py(reader.open()));
    put("high", py::to_py(reader.high()));
    put("low", py::to_py(reader.low()));
    put("close", py::to_py(reader.close()));
    put("volume", py::to_py(reader.volume()));
    return dict;
}

namespace {

// The seven columns, copied under one shared hold: no Python code runs while
// the store is held, and the frame sees one state of the store.
struct Columns {
    TimeColumn open_time, close_time;
    PriceColumn open, high, low, close, volume;
};

Columns snapshot(const ArcOhlcv& store) {
    return store.read([](const Ohlcv& o) {
        Columns c;
        const std::size_t n = o.bars.size();
        for (TimeColumn* t : {&c.open_time, &c.close_time}) t->reserve(n);
        for (PriceColumn* p : {&c.open, &c.high, &c.low, &c.close, &c.volume}) p->reserve(n);
        for (const OhlcvBar& b : o.bars) {
            c.open_time.push_back(b.open_time);
            c.close_time.push_back(b.close_time);
            c.open.push_back(b.open);
            c.high.push_back(b.high);
            c.low.push_back(b.low);
            c.close.push_back(b.close);
            c.volume.push_back(b.volume);
        }
        return c;
    });
}

// `count` elements of type T in a new bytearray, seen through a memoryview of
// format `format`: a buffer that pandas reads in one pass.
template <class T, class F>
py::Ref buffer_view(std::size_t count, const char* format, F&& fill) {
    py::Ref bytes = py::checked(PyByteArray_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(count * sizeof(T))));
    T* out = reinterpret_cast<T*>(PyByteArray_AsString(bytes.get()));
    for (std::size_t i = 0; i < count; ++i) out[i] = fill(i);
    py::Ref view = py::checked(PyMemoryView_FromObject(bytes.get()));
    return py::checked(PyObject_CallMethod(view.get(), "cast", "s", format));
}

// How a time column goes to pandas. Of a list of UTC datetimes (None where a
// time is absent), at least one present and all within pandas' nanosecond
// range, pandas makes a datetime64 column in UTC with NaT for None; of their
// microsecond counts (the least int64 for NaT), read as a buffer in one pass,
// `to_datetime(..., unit="us", utc=True)` makes the same column. Any other
// column goes as that list: one without any time (pandas keeps the Nones),
// or one with an instant outside the range (pandas chooses the type; outside
// the years 1 to 9999 making the list raises, as it always did).
enum class TimeForm { List, Micros };

// Within these bounds a count of microseconds is also one of nanoseconds in
// 64 bits above the least, which is NaT.
constexpr std::int64_t max_abs_micros = 9'223'372'036'854'775;
constexpr std::int64_t max_abs_secs = max_abs_micros / 1'000'000;
constexpr std::int64_t micros_absent = std::numeric_limits<std::int64_t>::min();

std::int64_t micros_of(const Instant& t) noexcept { return t.secs * 1'000'000 + t.nanos / 1000; }

TimeForm time_form(const TimeColumn& times) {
    bool present = false;
    for (const std::optional<Instant>& t : times) {
        if (!t) continue;
        present = true;
        if (t->secs < -max_abs_secs || t->secs > max_abs_secs) return TimeForm::List;
        const std::int64_t micros = micros_of(*t);
        if (micros < -max_abs_micros || micros > max_abs_micros) return TimeForm::List;
    }
    return present ? TimeForm::Micros : TimeForm::List;
}

}  // namespace

py::Ref PyOhlcv::to_pandas() const {
    const Columns c = snapshot(store);
    const std::size_t n = c.open.size();
    // With no values there is no type to read: the empty lists, and pandas'
    // own types for them. Otherwise a time column goes as a list when it must,
    // made before pandas is imported, as its errors always were.
    const bool listed_open = n == 0 || time_form(c.open_time) == TimeForm::List;
    const bool listed_close = n == 0 || time_form(c.close_time) == TimeForm::List;
    py::Ref open_time = listed_open ? py::to_py(c.open_time) : py::Ref();
    py::Ref close_time = listed_close ? py::to_py(c.close_time) : py::Ref();

    py::Ref pandas = py::checked(PyImport_ImportModule("pandas"));
    py::Ref frame_type = py::checked(PyObject_GetAttrString(pandas.get(), "DataFrame"));
    const auto attribute = [&](const char* name) { return py::checked(PyObject_GetAttrString(pandas.get(), name)); };
    const auto micros_column = [&](const TimeColumn& times) {
        py::Ref to_datetime = attribute("to_datetime");
        py::Ref micros = buffer_view<std::int64_t>(
            times.size(), "q", [&](std::size_t i) { return times[i] ? micros_of(*times[i]) : micros_absent; });
        py::Ref args = py::checked(PyTuple_Pack(1, micros.get()));
        py::Ref kwargs = py::checked(Py_BuildValue("{s:s,s:O}", "unit", "us", "utc", Py_True));
        return py::checked(PyObject_Call(to_datetime.get(), args.get(), kwargs.get()));
    };
    if (!open_time) open_time = micros_column(c.open_time);
    if (!close_time) close_time = micros_column(c.close_time);

    // A float64 column copied by pandas from a buffer of the doubles: the same
    // values, bit for bit, as from a list of floats.
    py::Ref array = n == 0 ? py::Ref() : attribute("array");
    py::Ref float64 = py::checked(PyUnicode_FromString("float64"));
    const auto price_column = [&](const PriceColumn& values) {
        if (n == 0) return py::checked(PyList_New(0));
        py::Ref doubles = buffer_view<double>(values.size(), "d", [&](std::size_t i) { return values[i]; });
        return py::checked(PyObject_CallFunctionObjArgs(array.get(), doubles.get(), float64.get(), nullptr));
    };

    py::Ref dict = py::checked(PyDict_New());
    const auto put = [&](const char* key, const py::Ref& value) {
        if (PyDict_SetItemString(dict.get(), key, value.get()) < 0) throw py::ErrorAlreadySet{};
    };
    put("open_time", open_time);
    put("close_time", close_time);
    put("open", price_column(c.open));
    put("high", price_column(c.high));
    put("low", price_column(c.low));
    put("close", price_column(c.close));
    put("volume", price_column(c.volume));
    return py::checked(PyObject_CallFunctionObjArgs(frame_type.get(), dict.get(), nullptr));
}

namespace {

// Room is reserved first, so that a failed allocation leaves the store as it was.
void append_bars(const ArcOhlcv& store, const std::vector<OhlcvBar>& added) {
    store.write([&](Ohlcv& o) {
        o.bars.reserve(o.bars.size() + added.size());
        o.bars.insert(o.bars.end(), added.begin(), added.end());
    });
}

}  // namespace

void PyOhlcv::extend(const PyOhlcv& other) {
    // The source is copied and released before this store is held: `other`
    // may be another handle on this very store.
    append_bars(store, other.store.bars());
}

void PyOhlcv::push_many(std::vector<PyOhlcvBar> bars) { append_bars(store, unwrap_bars(std::move(bars))); }

void PyOhlcv::push(const PyOhlcvBar& bar) {
    store.write([&](Ohlcv& o) { o.bars.push_back(bar.bar); });
}

void PyOhlcv::sort(bool ascending) {
    // By open time alone, an absent one first (std::optional's order); not
    // stable, as equal open times carry no order of their own.
    store.write([&](Ohlcv& o) {
        std::sort(o.bars.begin(), o.bars.end(), [&](const OhlcvBar& a, const OhlcvBar& b) {
            return ascending ? a.open_time < b.open_time : b.open_time < a.open_time;
        });
    });
}

void PyOhlcv::reverse() {
    store.write([](Ohlcv& o) { std::reverse(o.bars.begin(), o.bars.end()); });
}

void PyOhlcv::clear() {
    store.write([](Ohlcv& o) { o.bars.clear(); });
}

std::optional<PyOhlcvBar> PyOhlcv::pop() {
    return store.write([](Ohlcv& o) -> std::optional<PyOhlcvBar> {
        if (o.bars.empty()) return std::nullopt;
        PyOhlcvBar last{o.bars.back()};
        o.bars.pop_back();
        return last;
    });
}

std::optional<PyOhlcvBar> PyOhlcv::shift() {
    return store.write([](Ohlcv& o) -> std::optional<PyOhlcvBar> {
        if (o.bars.empty()) return std::nullopt;
        PyOhlcvBar first{o.bars.front()};
        o.bars.erase(o.bars.begin());
        return first;
    });
}

std::optional<PyOhlcvBar> PyOhlcv::get_item(std::int32_t index) const { return wrap_bar(store.at(index)); }

}  // namespace vuzad

namespace vuzad::py {

SliceArg Convert<SliceArg>::from(PyObject* o) {
    if (!PySlice_Check(o)) raise_cannot_convert(o, "slice");
    return SliceArg{Ref::borrow(o)};
}

std::vector<Member> ClassDef<PyOhlcv>::members() {
    using T = PyOhlcv;
    return {
        ctor<T, &T::create>(),
        method<T, "from_bars", &T::from_bars, "bars">(),
        method<T, "from_pandas", &T::from_pandas, "df", "timeframe">(),
        property<T, "timeframe", &T::timeframe, &set_timeframe>(),
        property<T, "open_time", &column_of<&ArcOhlcv::open_time>>(),
        property<T, "close_time", &column_of<&ArcOhlcv::close_time>>(),
        property<T, "open", &column_of<&ArcOhlcv::open>>(),
        property<T, "high", &column_of<&ArcOhlcv::high>>(),
        property<T, "low", &column_of<&ArcOhlcv::low>>(),
        property<T, "close", &column_of<&ArcOhlcv::close>>(),
        property<T, "volume", &column_of<&ArcOhlcv::volume>>(),
        property<T, "bars", &T::bars>(),
        method<T, "slice", &T::slice, "slice">(),
        method<T, "head", &T::head, "count">(),
        method<T, "tail", &T::tail, "count">(),
        method<T, "copy", &T::copy>(),
        method<T, "ref", &T::copy>(),
        method<T, "extend", &T::extend, "other">(),
        method<T, "resample", &T::resample, "timeframe", "align_utc">(),
        method<T, "sort", &T::sort, "ascending">(),
        method<T, "reverse", &T::reverse>(),
        method<T, "clear", &T::clear>(),
        method<T, "pop", &T::pop>(),
        method<T, "shift", &T::shift>(),
        method<T, "push", &T::push, "bar">(),
        method<T, "push_many", &T::push_many, "bars">(),
        method<T, "to_pandas", &T::to_pandas>(),
        method<T, "sanity_check", &T::sanity_check>(),
        slot_getitem<T, &T::get_item, "index">(),
        slot_len<T, &T::len>(),
    };
}

}  // namespace vuzad::py
