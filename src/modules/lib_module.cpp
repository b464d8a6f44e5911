// The entry point and initialiser of the indicator module `_lib`.
#include "lib/registry.hpp"
#include "modules/version.hpp"
#include "py/module.hpp"

namespace vuzad::lib {

namespace {

// The build fails unless the batch count in the registry equals the number of batch source files
// the build passes in.
static_assert(lib_batches == VUZAD_LIB_BATCH_FILES,
              "one src/lib/lib_batch_<n>.cpp for each batch that lib/registry.hpp counts");

std::string get_core_version() { return core_version; }

void init_lib_module(PyObject* m) {
    py::add_function<"get_core_version", &get_core_version>(m);
    add_lib_classes(m);
}

py::ModuleSpec lib_module{
    .def = {PyModuleDef_HEAD_INIT, "_lib", "", 0, nullptr, nullptr, nullptr, nullptr, nullptr},
    .init = &init_lib_module,
};

}  // namespace

}  // namespace vuzad::lib

// The double underscore comes from the module name "_lib", which the interpreter uses to find this
// initialiser.
PyMODINIT_FUNC PyInit__lib() { return vuzad::py::module_entry(vuzad::lib::lib_module); }
