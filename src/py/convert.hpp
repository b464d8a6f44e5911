#pragma once
// Conversions between Python objects and native values: `from_py<T>` and `to_py`.
// Conversion failures raise TypeError (or the interpreter's own error); the
// argument wrappers add the "argument '<name>': " prefix.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/instant.hpp"
#include "core/memory.hpp"
#include "core/text.hpp"
#include "py/error.hpp"

namespace vuzad::py {

// Specialised per native type: `from(o)` reads a value, `to(v)` makes a new
// reference or raises; for results made where nothing may raise, `make(v)`
// returns the new reference, or null with the Python error set.
template <class T, class = void>
struct Convert;

template <class T>
T from_py(PyObject* o) {
    return Convert<T>::from(o);
}

template <class T>
Ref to_py(T&& v) {
    return Convert<std::remove_cvref_t<T>>::to(std::forward<T>(v));
}

// The str `N`, interned on first use and kept for the process: the names
// that conversions look up on every call.
template <Text N>
PyObject* interned() {
    static PyObject* cell = nullptr;
    if (cell == nullptr) cell = checked(PyUnicode_InternFromString(N.c_str())).release();
    return cell;
}

// The attribute `N` of `o`.
template <Text N>
Ref attribute(PyObject* o) {
    return checked(PyObject_GetAttr(o, interned<N>()));
}

// A borrowed Python object passed through untouched.
struct Obj {
    PyObject* ptr;
};

// A Python value returned as it is (a new reference the callee built).
template <>
struct Convert<Ref> {
    static Ref from(PyObject* o) { return Ref::borrow(o); }
    static Ref to(Ref r) { return r; }
};

template <>
struct Convert<Obj> {
    static Obj from(PyObject* o) { return Obj{o}; }
};

template <>
struct Convert<double> {
    // Any object the interpreter turns into a float (`__float__`, `__index__`).
    static double from(PyObject* o) {
        if (PyFloat_Check(o)) return PyFloat_AsDouble(o);
        const double v = PyFloat_AsDouble(o);
        if (v == -1.0 && PyErr_Occurred()) throw ErrorAlreadySet{};
        return v;
    }
    static PyObject* make(double v) noexcept { return PyFloat_FromDouble(v); }
    static Ref to(double v) { return checked(make(v)); }
};

template <>
struct Convert<std::int64_t> {
    static std::int64_t from(PyObject* o) {
        const long long v = PyLong_AsLongLong(o);
        if (v == -1 && PyErr_Occurred()) throw ErrorAlreadySet{};
        return v;
    }
    static PyObject* make(std::int64_t v) noexcept { return PyLong_FromLongLong(v); }
    static Ref to(std::int64_t v) { return checked(make(v)); }
};

template <>
struct Convert<std::uint64_t> {
    static std::uint64_t from(PyObject* o);
    static Ref to(std::uint64_t v) { return checked(PyLong_FromUnsignedLongLong(v)); }
};

template <>
struct Convert<std::int32_t> {
    static std::int32_t from(PyObject* o);
    static Ref to(std::int32_t v) { return checked(PyLong_FromLong(v)); }
};

template <>
struct Convert<bool> {
    // A bool, or numpy's boolean scalar through its `__bool__`.
    static bool from(PyObject* o) {
        if (o == Py_True) return true;
        if (o == Py_False) return false;
        return from_other(o);
    }
    static bool from_other(PyObject* o);
    static PyObject* make(bool v) noexcept { return Ref::borrow(v ? Py_True : Py_False).release(); }
    static Ref to(bool v) { return Ref::steal(make(v)); }
};

template <>
struct Convert<std::string> {
    static std::string from(PyObject* o);
    static Ref to(const std::string& s);
};

template <class T>
struct Convert<std::optional<T>> {
    static std::optional<T> from(PyObject* o) {
        if (o == Py_None) return std::nullopt;
        return from_py<T>(o);
    }
    static Ref to(const std::optional<T>& v) { return v ? to_py(*v) : Ref::borrow(Py_None); }
    static PyObject* make(const std::optional<T>& v) noexcept
        requires requires { Convert<T>::make(*v); }
    {
        return v ? Convert<T>::make(*v) : Ref::borrow(Py_None).release();
    }
    static Ref to(std::optional<T>&& v) { return v ? to_py(std::move(*v)) : Ref::borrow(Py_None); }
};

// ---- sequences ----
//
// A sequence argument is read as Python's `list(seq)` reads it: a list or a
// tuple by position, any other sequence (a str is refused) through its
// iterator once its length has been asked. An error from `__len__` is the
// caller's and propagates as it is; a TypeError alone means "no length" (as
// for an object without `__len__`) and the elements are iterated all the same.
// A claimed length is only a hint: it reserves room for at most
// `claimed_reservation_limit` elements and the vector grows as elements
// arrive, so a sequence that claims more than it delivers costs no memory for
// the difference.

inline constexpr std::size_t claimed_reservation_limit = 4096;

// Walks the sequence `o`: `reserve(n)` once with the room worth reserving,
// then `f(item)` for each element, in order.
template <class Reserve, class F>
void walk_sequence(PyObject* o, Reserve&& reserve, F&& f);

// Applies `f` to each element of a sequence, in order.
template <class F>
void for_each_item(PyObject* o, F&& f) {
    walk_sequence(o, [](std::size_t) {}, std::forward<F>(f));
}

// The elements of a sequence, each converted by `convert(item)`.
template <class T, class F>
std::vector<T> sequence_to_vector(PyObject* o, F&& convert) {
    std::vector<T> out;
    walk_sequence(o, [&](std::size_t n) { out.reserve(n); }, [&](PyObject* item) { out.push_back(convert(item)); });
    return out;
}

// Objects of numpy and pandas, recognised by their exact type without
// importing either: `is_pandas(o, "Series")` is true only for an object of
// exactly the class `pandas.Series` of the pandas already in `sys.modules`
// (an object of pandas cannot exist before pandas is imported).
bool is_ndarray(PyObject* o);
bool is_pandas(PyObject* o, const char* name);

// Whether `type` is the class `name` of the module `module`, by its own
// `__name__` and `__module__`: how objects of numpy and array are known
// without importing them.
bool type_is(PyTypeObject* type, const char* module, const char* name);

// The elements a one-pass read copies at a time: a part of each column of a
// load and the bars made from them stay in a core's second-level cache.
inline constexpr std::size_t buffer_part = 4096;

// Calls `f(from, n)` for each part [from, from + n) of `size` elements in
// order, each of `buffer_part` elements but the last.
template <class F>
void for_each_part(std::size_t size, F&& f) {
    for (std::size_t from = 0; from < size; from += buffer_part) f(from, std::min(buffer_part, size - from));
}

// All the elements of a column read a part at a time (`source.size()` and
// `source.copy(from, span)`): the vector is reserved, advised onto huge
// pages, then filled through a part that stays in cache, so that its pages
// are first touched after their advice, and written once.
template <class T, class Source>
std::vector<T> all_parts(const Source& source) {
    const std::size_t size = source.size();
    std::vector<T> out;
    out.reserve(size);
    advise_huge_pages(out.data(), size * sizeof(T));
    std::vector<T> part(std::min(buffer_part, size));
    for_each_part(size, [&](std::size_t from, std::size_t n) {
        const std::span<T> chunk(part.data(), n);
        source.copy(from, chunk);
        out.insert(out.end(), chunk.begin(), chunk.end());
    });
    return out;
}

// A buffer of native elements of type T (64-bit: float64 or int64),
// one-dimensional and C-contiguous, of an exact numpy ndarray, array.array
// or memoryview, held open (its exporter cannot resize it meanwhile) and
// copied a part at a time. Copying runs no Python code.
template <class T>
class NativeBuffer {
public:
    // The buffer of `o`; absent for any other object.
    static std::optional<NativeBuffer> of(PyObject* o);
    std::size_t size() const noexcept { return size_; }
    // Copies elements [from, from + out.size()), which the buffer holds.
    void copy(std::size_t from, std::span<T> out) const;
    // All the elements: reserved, advised onto huge pages, then filled once.
    std::vector<T> to_vector() const;

private:
    NativeBuffer(Ref bytes, std::size_t size) : bytes_(std::move(bytes)), size_(size) {}
    Ref bytes_;  // the buffer seen as unsigned bytes
    std::size_t size_;
};

// A column of floats with a buffer that a one-pass read copies: a float64
// buffer, or an exact pandas Series or Index of float64 with its values in
// one contiguous array. Absent for any other object, a list included.
std::optional<NativeBuffer<double>> float_column_buffer(PyObject* o);

// A sequence of floats element by element (see walk_sequence); a list with
// its exact floats taken without a reference of their own: reading one runs
// no Python code, so the list cannot change while they are read.
std::vector<double> float_elements(PyObject* o);

// A vector as a new list of its elements, each converted.
template <class T>
Ref list_of(const std::vector<T>& v) {
    Ref list = checked(PyList_New(static_cast<Py_ssize_t>(v.size())));
    for (std::size_t i = 0; i < v.size(); ++i) {
        PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), to_py(v[i]).release());
    }
    return list;
}

template <class T>
struct Convert<std::vector<T>> {
    static std::vector<T> from(PyObject* o) {
        return sequence_to_vector<T>(o, [](PyObject* item) { return from_py<T>(item); });
    }
    static Ref to(const std::vector<T>& v) { return list_of(v); }
};

// Floats: a list of floats, a float buffer and a pandas Series or Index of
// float64 each in one pass, with exactly the result of the element walk;
// any other sequence element by element.
template <>
struct Convert<std::vector<double>> {
    static std::vector<double> from(PyObject* o);
    static Ref to(const std::vector<double>& v) { return list_of(v); }
};

template <class... T>
struct Convert<std::tuple<T...>> {
    static Ref to(const std::tuple<T...>& t) {
        Ref tuple = checked(PyTuple_New(sizeof...(T)));
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (PyTuple_SetItem(tuple.get(), I, to_py(std::get<I>(t)).release()), ...);
        }(std::index_sequence_for<T...>{});
        return tuple;
    }
    // Without raising, where every element converts so (values that hold no
    // other object): null with the Python error set when an object cannot be
    // made.
    static PyObject* make(const std::tuple<T...>& t) noexcept
        requires(requires(const T& v) { Convert<T>::make(v); } && ...)
    {
        Ref tuple = Ref::steal(PyTuple_New(sizeof...(T)));
        if (!tuple) return nullptr;
        // An element that cannot be made ends the filling: the tuple's
        // release skips the slots left empty. PyTuple_SetItem takes a null
        // item without complaint, so each is checked before it is stored.
        const auto put = [&](Py_ssize_t i, PyObject* item) {
            return item != nullptr && PyTuple_SetItem(tuple.get(), i, item) == 0;
        };
        const bool made = [&]<std::size_t... I>(std::index_sequence<I...>) {
            return (put(I, Convert<T>::make(std::get<I>(t))) && ...);
        }(std::index_sequence_for<T...>{});
        if (!made) return nullptr;
        // Its elements are floats, ints, bools or None, or such tuples, none
        // tracked by the cycle collector, which would itself untrack the
        // tuple on its first pass over it. Untracked now, a long `collect`
        // leaves no million tuples for the collection after it to traverse,
        // which would fall on whatever call comes next.
        PyObject_GC_UnTrack(tuple.get());
        return tuple.release();
    }
};

// Timezone-aware datetimes in UTC, and timedeltas (convert_time.cpp).
template <>
struct Convert<Instant> {
    static Instant from(PyObject* o);
    static Ref to(Instant t);
};

template <>
struct Convert<Duration> {
    static Duration from(PyObject* o);
    static Ref to(Duration d);
};

// ---- implementation of the sequence walk ----

[[noreturn]] void raise_not_a_sequence(PyObject* o);

// The length a sequence other than a list or tuple claims, capped at
// `claimed_reservation_limit`; 0 when it claims none.
std::size_t claimed_reservation(PyObject* o);

template <class Reserve, class F>
void walk_sequence(PyObject* o, Reserve&& reserve, F&& f) {
    if (PyList_Check(o)) {
        reserve(static_cast<std::size_t>(PyList_Size(o)));
        // Elements are taken one at a time: a conversion may run Python code
        // that changes the list, so the size is re-read at every step.
        for (Py_ssize_t i = 0; i < PyList_Size(o); ++i) {
            Ref item = Ref::borrow(PyList_GetItem(o, i));
            f(item.get());
        }
        return;
    }
    if (PyTuple_Check(o)) {
        const Py_ssize_t n = PyTuple_Size(o);
        reserve(static_cast<std::size_t>(n));
        for (Py_ssize_t i = 0; i < n; ++i) f(PyTuple_GetItem(o, i));
        return;
    }
    if (PyUnicode_Check(o) || !PySequence_Check(o)) raise_not_a_sequence(o);
    reserve(claimed_reservation(o));
    // Iteration, not indexing: it is positional for every sequence (a pandas
    // Series indexes by label) and fast for array-backed ones.
    Ref it = checked(PyObject_GetIter(o));
    while (PyObject* raw = PyIter_Next(it.get())) {
        Ref item = Ref::steal(raw);
        f(item.get());
    }
    if (PyErr_Occurred()) throw ErrorAlreadySet{};
}

}  // namespace vuzad::py
