#pragma once
// The registration of `_lib`'s classes, in batches that compile in parallel:
// batch B adds, in table order, the B-th of `lib_batches` contiguous ranges
// of the one table in lib/lib_classes.hpp, and each batch is made in a file
// of its own (lib/lib_batch_<B>.cpp), so that no one file makes all the
// classes.
#include <cstddef>
#include <utility>

#include "py/ref.hpp"

namespace vuzad::lib {

inline constexpr std::size_t lib_batches = 6;

template <std::size_t Batch>
void add_lib_batch(PyObject* module);

// Adds every class, in table order.
inline void add_lib_classes(PyObject* module) {
    [&]<std::size_t... B>(std::index_sequence<B...>) {
        (add_lib_batch<B>(module), ...);
    }(std::make_index_sequence<lib_batches>{});
}

}  // namespace vuzad::lib
