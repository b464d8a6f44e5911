/*
 * Turns alerts into Python objects: each alert becomes a new dict filled through insert, and
 * alerts_to_py puts those dicts, in order, into a list sized to the alerts.
 */
#include "runtime/alert_py.hpp"

#include <utility>

#include "core/fault.hpp"
#include "py/convert.hpp"
#include "py/error.hpp"

namespace vuzad::rt {

namespace {

// PyDict_SetItemString does not take `value`'s reference, so the Ref still releases it on return.
// A failed insertion fetches the pending Python error, then faults.
void insert(PyObject* dict, const char* key, py::Ref value) {
    if (PyDict_SetItemString(dict, key, value.get()) < 0) {
        py::fetch_error();
        fault(std::string("alert_to_dict: inserting \"") + key + "\" failed");
    }
}

}  // namespace

py::Ref alert_to_dict(const Alert& alert) {
    py::Ref dict = py::checked(PyDict_New());
    insert(dict.get(), "time", py::to_py(instant_rfc3339(alert.time)));
    insert(dict.get(), "bar_index", py::to_py(alert.bar_index));
    if (alert.title) insert(dict.get(), "title", py::to_py(*alert.title));
    if (alert.message) insert(dict.get(), "message", py::to_py(*alert.message));
    return dict;
}

py::Ref alerts_to_py(Alerts alerts) {
    py::Ref list = py::checked(PyList_New(static_cast<Py_ssize_t>(alerts.size())));
    for (std::size_t i = 0; i < alerts.size(); ++i) {
        // PyList_SetItem takes the reference, hence release(); every slot of the new list is
        // filled once.
        PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), alert_to_dict(alerts[i]).release());
    }
    return list;
}

}  // namespace vuzad::rt
