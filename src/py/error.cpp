/*
 * Turns the C++ exceptions thrown by native code into the interpreter's current error, and builds
 * Python exception objects from them. `set_error_from_current_exception` rethrows the exception in
 * flight and sorts it. `ErrorAlreadySet` keeps the pending error, an `Error` is restored, and
 * allocation failures become MemoryError. Every other exception goes through `set_fault`, which
 * prints a report to standard error and raises the panic exception. `checked` links the two sides:
 * a null result from a C API call becomes `ErrorAlreadySet`, so the error that call set survives
 * until the funnel.
 */
#include "py/error.hpp"

#include <new>
#include <stdexcept>
#include <string_view>

#include "core/fault.hpp"
#include "py/convert.hpp"

namespace vuzad::py {

// A null result means the call that produced it has already set the Python error, so the thrown
// value carries nothing; otherwise the new reference is owned by the returned Ref.
Ref checked(PyObject* p) {
    if (p == nullptr) throw ErrorAlreadySet{};
    return Ref::steal(p);
}

namespace {

// With "replace", invalid UTF-8 bytes become replacement characters, so only a failed allocation
// makes this throw.
Ref text_object(const std::string& s) {
    return checked(PyUnicode_DecodeUTF8(s.data(), static_cast<Py_ssize_t>(s.size()), "replace"));
}

// The panic exception: a BaseException subclass created once and registered in
// no module, so that ordinary `except Exception` handlers do not swallow faults.
PyObject* panic_type() {
    // A function-local static runs the creation once; if it fails, the null is kept and every
    // later call returns null as well.
    static PyObject* type = [] {
        return PyErr_NewException("vuzad_core.InternalFault", PyExc_BaseException, nullptr);
    }();
    return type;
}

std::string current_thread_name() {
    // Reported for the reader's benefit only; any failure here is not the fault's.
    PyObject *type = nullptr, *value = nullptr, *tb = nullptr;
    // The pending error is set aside because the calls below may fail and overwrite it; their own
    // errors are cleared before it is put back.
    PyErr_Fetch(&type, &value, &tb);
    std::string name = "<unnamed>";
    if (PyObject* threading = PyImport_ImportModule("threading")) {
        if (PyObject* thread = PyObject_CallMethod(threading, "current_thread", nullptr)) {
            if (PyObject* n = PyObject_GetAttrString(thread, "name")) {
                if (const char* s = PyUnicode_AsUTF8AndSize(n, nullptr)) name = s;
                Py_DECREF(n);
            }
            Py_DECREF(thread);
        }
        Py_DECREF(threading);
    }
    PyErr_Clear();
    PyErr_Restore(type, value, tb);
    return name;
}

std::string_view short_path(std::string_view file) {
    // The last "/src/" wins: "/build/proj/src/py/error.cpp" gives "src/py/error.cpp", and a path
    // without it is kept whole.
    const auto at = file.rfind("/src/");
    return at == std::string_view::npos ? file : file.substr(at + 1);
}

void set_fault(const std::string& message, const std::source_location* where) {
    const std::string thread = current_thread_name();
    const std::string position = where ? std::string(short_path(where->file_name())) + ":" +
                                             std::to_string(where->line()) + ":" + std::to_string(where->column())
                                       : std::string("<unknown>");
    const std::string report =
        "thread '" + thread + "' stopped on an internal fault at " + position + ":\n" + message + "\n";
    // Written whole: PySys_WriteStderr would cut the text at 1,000 bytes.
    // The report is for the reader; when it cannot be made the fault is
    // still raised.
    if (const Ref text =
            Ref::steal(PyUnicode_DecodeUTF8(report.data(), static_cast<Py_ssize_t>(report.size()), "replace"))) {
        PySys_FormatStderr("%U", text.get());
    } else {
        PyErr_Clear();
    }
    // If the panic type or the message object cannot be made, the error raised by that failure is
    // left as the current one, so the caller still sees an error.
    PyObject* type = panic_type();
    if (type == nullptr) return;  // the creation error stays set
    PyObject* text = PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "replace");
    if (text == nullptr) return;
    PyErr_SetObject(type, text);
    Py_DECREF(text);
}

}  // namespace

Ref Error::to_object() const {
    Ref msg = text_object(message_);
    Ref exc = checked(PyObject_CallFunctionObjArgs(type_, msg.get(), nullptr));
    // PyException_SetCause steals a reference, so a second reference is taken by copying the Ref
    // and then released to it.
    if (cause_) PyException_SetCause(exc.get(), Ref(cause_).release());
    return exc;
}

void Error::restore() const {
    try {
        Ref exc = to_object();
        // An instance of the type is passed as the value, so the interpreter raises that exact
        // object, with its cause.
        PyErr_SetObject(type_, exc.get());
    } catch (...) {
        // The error raised while building the exception object stays set.
    }
}

void raise_type_error(std::string message) { throw Error(PyExc_TypeError, std::move(message)); }
void raise_value_error(std::string message) { throw Error(PyExc_ValueError, std::move(message)); }
void raise_runtime_error(std::string message) { throw Error(PyExc_RuntimeError, std::move(message)); }
void raise_overflow_error(std::string message) { throw Error(PyExc_OverflowError, std::move(message)); }

Ref fetch_error() {
    PyObject *type = nullptr, *value = nullptr, *tb = nullptr;
    PyErr_Fetch(&type, &value, &tb);
    if (type == nullptr) {
        return Error(PyExc_SystemError, "attempted to fetch exception but none was set").to_object();
    }
    // Normalising turns a lazily set type and value into an exception instance. The traceback is
    // attached to it, so the returned object alone carries everything, and the type and traceback
    // references are then dropped.
    PyErr_NormalizeException(&type, &value, &tb);
    if (tb != nullptr && value != nullptr) PyException_SetTraceback(value, tb);
    Py_XDECREF(type);
    Py_XDECREF(tb);
    return Ref::steal(value);
}

void set_error_from_current_exception() noexcept {
    try {
        // Rethrowing the exception being handled lets the catch clauses below sort it by type.
        throw;
    } catch (const ErrorAlreadySet&) {
        // An `ErrorAlreadySet` thrown with nothing pending still ends as an error, a SystemError,
        // never as a silent null return.
        if (!PyErr_Occurred()) {
            PyErr_SetString(PyExc_SystemError, "attempted to fetch exception but none was set");
        }
    } catch (const Error& e) {
        e.restore();
    } catch (const Fault& f) {
        set_fault(f.what(), &f.where());
    } catch (const std::bad_alloc&) {
        // An allocation that fails is the caller's MemoryError, as in Python
        // itself: a container asked for more than it can hold is one too.
        PyErr_NoMemory();
    } catch (const std::length_error&) {
        PyErr_NoMemory();
    } catch (const std::exception& e) {
        // Any other standard exception counts as an internal fault, reported without a source
        // position.
        set_fault(e.what(), nullptr);
    } catch (...) {
        set_fault("unknown native exception", nullptr);
    }
}

void raise_fault(std::string message, std::source_location where) { throw Fault(std::move(message), where); }

std::string type_name_of(PyObject* obj) {
    // Only the type's __name__ is used, so 3 gives "int", without a module prefix.
    Ref name = checked(PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(obj)), "__name__"));
    return from_py<std::string>(name.get());
}

void raise_cannot_convert(PyObject* obj, const char* target) {
    std::string message = "'";
    message += type_name_of(obj);
    message += "' object cannot be converted to '";
    message += target;
    message += '\'';
    raise_type_error(std::move(message));
}

// A TypeError "'int' object cannot be converted to 'Ohlcv'" for argument "df" becomes "argument
// 'df': 'int' object cannot be converted to 'Ohlcv'", with the original exception as its cause.
void rethrow_for_argument(const char* name) {
    const std::string prefix = std::string("argument '") + name + "': ";
    try {
        throw;
    } catch (const Error& e) {
        if (e.type() != PyExc_TypeError) throw;
        throw Error(PyExc_TypeError, prefix + e.message(), e.to_object());
    } catch (const ErrorAlreadySet&) {
        // A TypeError already set in the interpreter is fetched, which clears it, and its str()
        // becomes the message.
        if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw;
        Ref original = fetch_error();
        Ref text = checked(PyObject_Str(original.get()));
        throw Error(PyExc_TypeError, prefix + from_py<std::string>(text.get()), std::move(original));
    }
}

}  // namespace vuzad::py
