#pragma once
// The Python dict form of alerts.
#include "py/ref.hpp"
#include "runtime/alert.hpp"

namespace vuzad::rt {

// {"time": RFC 3339 text, "bar_index": int, "title": str, "message": str};
// the last two only when present.
py::Ref alert_to_dict(const Alert& alert);
// A new list of the alerts' dicts, in list order; the list is consumed.
py::Ref alerts_to_py(Alerts alerts);

}  // namespace vuzad::rt
