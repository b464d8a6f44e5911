#pragma once
// Python errors as C++ exceptions, and the funnel that hands them back.
#include <source_location>
#include <string>

#include "py/ref.hpp"

namespace vuzad::py {

// A Python error is already set in the interpreter.
struct ErrorAlreadySet {};

// A Python exception to raise: its type (a borrowed built-in exception type),
// its message, and optionally the exception that caused it.
class Error {
public:
    Error(PyObject* type, std::string message, Ref cause = {})
        : type_(type), message_(std::move(message)), cause_(std::move(cause)) {}
    PyObject* type() const noexcept { return type_; }
    const std::string& message() const noexcept { return message_; }
    // Sets this error as the interpreter's current exception.
    void restore() const;
    // This error as a new exception object.
    Ref to_object() const;

private:
    PyObject* type_;
    std::string message_;
    Ref cause_;
};

[[noreturn]] void raise_type_error(std::string message);
[[noreturn]] void raise_value_error(std::string message);
[[noreturn]] void raise_runtime_error(std::string message);
[[noreturn]] void raise_overflow_error(std::string message);

// Fetches the pending Python error as an exception object; SystemError
// "attempted to fetch exception but none was set" when there is none.
Ref fetch_error();

// Converts the exception in flight into the interpreter's current error.
// Internal faults become the panic exception and are reported on standard error.
void set_error_from_current_exception() noexcept;

// Raises the panic exception for an internal fault.
[[noreturn]] void raise_fault(std::string message, std::source_location where = std::source_location::current());

// "'int' object cannot be converted to 'Ohlcv'"
[[noreturn]] void raise_cannot_convert(PyObject* obj, const char* target);
std::string type_name_of(PyObject* obj);

// Wraps a TypeError raised while converting argument `name` as
// "argument '<name>': <message>" with the original as its cause; any other
// error passes unchanged. Call from a catch block.
[[noreturn]] void rethrow_for_argument(const char* name);

// The call guard of every entry point: runs `f`, and on any exception sets the
// Python error and returns `failure`.
template <class F, class R>
R guarded(F&& f, R failure) noexcept {
    try {
        return f();
    } catch (...) {
        set_error_from_current_exception();
        return failure;
    }
}

}  // namespace vuzad::py
