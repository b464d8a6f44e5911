#include "py/convert.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

namespace vuzad::py {

std::uint64_t Convert<std::uint64_t>::from(PyObject* o) {
    // The interpreter's integer conversion (`__index__`), then its unsigned
    // range check, which raises OverflowError for negative values too.
    Ref index = checked(PyNumber_Index(o));
    const unsigned long long v = PyLong_AsUnsignedLongLong(index.get());
    if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) throw ErrorAlreadySet{};
    return v;
}

std::int32_t Convert<std::int32_t>::from(PyObject* o) {
    const std::int64_t v = from_py<std::int64_t>(o);
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
        raise_overflow_error("signed integer is greater than maximum or less than minimum of a 32-bit integer");
    }
    return static_cast<std::int32_t>(v);
}

bool type_is(PyTypeObject* type, const char* module, const char* name) {
    PyObject* t = reinterpret_cast<PyObject*>(type);
    Ref type_name = attribute<"__name__">(t);
    if (!PyUnicode_Check(type_name.get()) || PyUnicode_CompareWithASCIIString(type_name.get(), name) != 0) return false;
    Ref type_module = attribute<"__module__">(t);
    return PyUnicode_Check(type_module.get()) && PyUnicode_CompareWithASCIIString(type_module.get(), module) == 0;
}

bool Convert<bool>::from_other(PyObject* o) {
    PyTypeObject* type = Py_TYPE(o);
    if (!type_is(type, "numpy", "bool_") && !type_is(type, "numpy", "bool")) raise_cannot_convert(o, "bool");
    if (!PyObject_HasAttrString(reinterpret_cast<PyObject*>(type), "__bool__")) {
        raise_type_error("object of type '" + type_name_of(o) + "' does not define a '__bool__' conversion");
    }
    const int truth = PyObject_IsTrue(o);
    if (truth < 0) throw ErrorAlreadySet{};
    return truth != 0;
}

std::string Convert<std::string>::from(PyObject* o) {
    if (!PyUnicode_Check(o)) raise_cannot_convert(o, "str");
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(o, &size);
    if (data == nullptr) throw ErrorAlreadySet{};
    return std::string(data, static_cast<std::size_t>(size));
}

Ref Convert<std::string>::to(const std::string& s) {
    return checked(PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size())));
}

void raise_not_a_sequence(PyObject* o) {
    if (PyUnicode_Check(o)) raise_type_error("a str cannot be converted to a sequence of values");
    raise_cannot_convert(o, "Sequence");
}

std::size_t claimed_reservation(PyObject* o) {
    const Py_ssize_t n = PyObject_Size(o);
    if (n < 0) {
        // As list() does: a TypeError means the object has no length to give
        // (no __len__, or one that refuses); any other error propagates.
        if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw ErrorAlreadySet{};
        PyErr_Clear();
        return 0;
    }
    return std::min(static_cast<std::size_t>(n), claimed_reservation_limit);
}

namespace {

// Py_bf_getbuffer. Its number is fixed by the stable ABI and PyType_GetSlot
// reads it from any type since 3.10, but the 3.10 limited headers withhold
// the name. A null slot is the cheap "no buffer" answer for most sequences.
constexpr int buffer_slot = 1;

// Only these exact types: their iteration yields exactly the values their
// buffer holds. A subclass may iterate otherwise (a masked array yields its
// mask constant where the buffer has a value), so it is read element by
// element. A memoryview cannot be subclassed.
bool may_be_buffer(PyObject* o) {
    if (PyList_Check(o) || PyTuple_Check(o)) return false;
    if (PyMemoryView_Check(o)) return true;
    PyTypeObject* type = Py_TYPE(o);
    if (PyType_GetSlot(type, buffer_slot) == nullptr) return false;
    return is_ndarray(o) || type_is(type, "array", "array");
}

bool attribute_is_true(PyObject* o, PyObject* name) {
    Ref value = checked(PyObject_GetAttr(o, name));
    const int truth = PyObject_IsTrue(value.get());
    if (truth < 0) throw ErrorAlreadySet{};
    return truth != 0;
}

// Whether the view's elements are native ones of one of `letters`, in the
// struct module's notation ("d" or "@d" for a double), `size` bytes each.
// Formats with an explicit byte order go element by element.
bool has_native_format(PyObject* view, std::span<const char* const> letters, std::size_t size) {
    Ref itemsize = attribute<"itemsize">(view);
    if (from_py<std::int64_t>(itemsize.get()) != static_cast<std::int64_t>(size)) return false;
    Ref format = attribute<"format">(view);
    if (!PyUnicode_Check(format.get())) return false;
    Py_ssize_t length = 0;
    const char* text = PyUnicode_AsUTF8AndSize(format.get(), &length);
    if (text == nullptr) throw ErrorAlreadySet{};
    std::string_view f(text, static_cast<std::size_t>(length));
    if (f.starts_with('@')) f.remove_prefix(1);
    return std::any_of(letters.begin(), letters.end(), [&](const char* letter) { return f == letter; });
}

// PyBUF_WRITE: PyMemoryView_FromMemory is in the stable ABI since 3.3, but
// the 3.10 limited headers do not declare its flag.
constexpr int writable_memory = 0x200;

// The struct module's letters of a native element of type T: numpy's
// int64 is "l" where a long has 64 bits, else "q".
template <class T>
std::span<const char* const> native_letters() {
    static constexpr std::array<const char*, 1> float64{"d"};
    static constexpr std::array<const char*, 2> int64{"q", "l"};
    if constexpr (std::is_same_v<T, double>) return float64;
    return int64;
}

}  // namespace

template <class T>
std::optional<NativeBuffer<T>> NativeBuffer<T>::of(PyObject* o) {
    if (!may_be_buffer(o)) return std::nullopt;
    PyObject* raw = PyMemoryView_FromObject(o);
    if (raw == nullptr) {
        // An array whose dtype cannot be exported (datetime64, for one) is
        // left to the element conversion, which raises its own error.
        if (!PyErr_ExceptionMatches(PyExc_TypeError) && !PyErr_ExceptionMatches(PyExc_ValueError) &&
            !PyErr_ExceptionMatches(PyExc_BufferError)) {
            throw ErrorAlreadySet{};
        }
        PyErr_Clear();
        return std::nullopt;
    }
    const Ref view = Ref::steal(raw);
    Ref ndim = attribute<"ndim">(view.get());
    if (from_py<std::int64_t>(ndim.get()) != 1 || !has_native_format(view.get(), native_letters<T>(), sizeof(T)) ||
        !attribute_is_true(view.get(), interned<"c_contiguous">())) {
        return std::nullopt;
    }
    // The limited API has no buffer access of its own: the bytes are copied
    // by assigning the source, seen as bytes, to a writable view of the target.
    Ref bytes = checked(PyObject_CallMethodObjArgs(view.get(), interned<"cast">(), interned<"B">(), nullptr));
    const Py_ssize_t size = PyObject_Size(bytes.get());
    if (size < 0) throw ErrorAlreadySet{};
    return NativeBuffer(std::move(bytes), static_cast<std::size_t>(size) / sizeof(T));
}

template <class T>
void NativeBuffer<T>::copy(std::size_t from, std::span<T> out) const {
    if (out.empty()) return;
    const auto begin = static_cast<Py_ssize_t>(from * sizeof(T));
    const auto bytes = static_cast<Py_ssize_t>(out.size_bytes());
    const Ref source = checked(PySequence_GetSlice(bytes_.get(), begin, begin + bytes));
    const Ref target = checked(PyMemoryView_FromMemory(reinterpret_cast<char*>(out.data()), bytes, writable_memory));
    if (PySequence_SetSlice(target.get(), 0, bytes, source.get()) < 0) throw ErrorAlreadySet{};
}

template <class T>
std::vector<T> NativeBuffer<T>::to_vector() const {
    return all_parts<T>(*this);
}

template class NativeBuffer<double>;
template class NativeBuffer<std::int64_t>;

bool is_ndarray(PyObject* o) { return type_is(Py_TYPE(o), "numpy", "ndarray"); }

bool is_pandas(PyObject* o, const char* name) {
    // Held: the lookup of `name` may run Python code (a module's own
    // `__getattr__`, or a replacement in sys.modules) that removes the module
    // from sys.modules, which would otherwise free it under the lookup.
    const Ref pandas = Ref::borrow(PyDict_GetItemString(PyImport_GetModuleDict(), "pandas"));
    if (!pandas || !PyModule_Check(pandas.get())) return false;
    PyObject* cls = PyObject_GetAttrString(pandas.get(), name);
    if (cls == nullptr) {
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw ErrorAlreadySet{};
        PyErr_Clear();
        return false;
    }
    return Ref::steal(cls).get() == reinterpret_cast<PyObject*>(Py_TYPE(o));
}

std::optional<NativeBuffer<double>> float_column_buffer(PyObject* o) {
    if (PyList_Check(o)) return std::nullopt;
    if (auto buffer = NativeBuffer<double>::of(o)) return buffer;
    // A pandas column of float64, exactly a Series or an Index (a subclass
    // may iterate otherwise): its values, the array that its iteration
    // reads by position, as a buffer. Any other dtype, or values that are
    // not one contiguous float64 array, go element by element.
    if (is_pandas(o, "Series") || is_pandas(o, "Index")) {
        Ref values = attribute<"values">(o);
        if (is_ndarray(values.get())) return NativeBuffer<double>::of(values.get());
    }
    return std::nullopt;
}

std::vector<double> float_elements(PyObject* o) {
    if (!PyList_Check(o)) return sequence_to_vector<double>(o, [](PyObject* item) { return from_py<double>(item); });
    std::vector<double> out;
    out.reserve(static_cast<std::size_t>(PyList_Size(o)));
    Py_ssize_t i = 0;
    for (const Py_ssize_t n = PyList_Size(o); i < n; ++i) {
        PyObject* item = PyList_GetItem(o, i);
        if (!PyFloat_CheckExact(item)) break;
        out.push_back(PyFloat_AsDouble(item));
    }
    // From the first other element on, a conversion may run Python code that
    // changes the list: the size is read again at every step.
    for (; i < PyList_Size(o); ++i) {
        Ref item = Ref::borrow(PyList_GetItem(o, i));
        out.push_back(from_py<double>(item.get()));
    }
    return out;
}

std::vector<double> Convert<std::vector<double>>::from(PyObject* o) {
    if (std::optional<NativeBuffer<double>> buffer = float_column_buffer(o)) return buffer->to_vector();
    return float_elements(o);
}

}  // namespace vuzad::py
