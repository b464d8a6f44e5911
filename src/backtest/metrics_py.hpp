#pragma once
#include "py/ref.hpp"

namespace vuzad {

// Adds the metric functions to the core module, in their public order.
void add_metric_functions(PyObject* module);

}  // namespace vuzad
