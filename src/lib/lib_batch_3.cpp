// Batch 3 of the registration of `_lib`'s classes (lib/registry.hpp).
#include "lib/lib_batch.hpp"

template void vuzad::lib::add_lib_batch<3>(PyObject* module);
