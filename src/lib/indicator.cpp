/*
 * Helpers for the Python-facing script layer: they build an empty script result, extract the
 * market cursor cell from a Python context object, and estimate how many bars that cursor still
 * has to read.
 */
#include "lib/indicator.hpp"

#include "market/ctx_py.hpp"
#include "runtime/alert.hpp"
#include "runtime/alert_py.hpp"

namespace vuzad::lib::detail {

py::Ref script_result() {
    // The result always holds an empty alerts list and an empty locals dict; if either insert
    // fails, the pending Python error is fetched and the call faults.
    py::Ref dict = py::checked(PyDict_New());
    py::Ref alert_list = rt::alerts_to_py(rt::Alerts{});
    py::Ref locals = py::checked(PyDict_New());
    if (PyDict_SetItemString(dict.get(), "alerts", alert_list.get()) < 0 ||
        PyDict_SetItemString(dict.get(), "locals", locals.get()) < 0) {
        py::fetch_error();
        fault("collect: building the script result failed");
    }
    return dict;
}

CtxCell cursor_of(PyObject* ctx) {
    try {
        const py::Shared<PyCtx> borrowed(ctx);
        return borrowed.get().ctx;
    } catch (...) {
        // Any failure to view ctx as a PyCtx is reported as an error about the ctx argument.
        py::rethrow_for_argument("ctx");
    }
}

std::size_t remaining_bars_hint(const CtxCell& cell) {
    const auto cursor = cell.read();
    const std::uint64_t count = cursor->reader->len();
    const std::uint64_t index = cursor->bar_index;
    // Example: 100 bars with an index of 40 leave 60; an index at or past the end gives 0 instead
    // of wrapping the unsigned difference.
    return static_cast<std::size_t>(count > index ? count - index : 0);
}

}  // namespace vuzad::lib::detail
