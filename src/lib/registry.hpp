#pragma once
// The registration of `_lib`'s classes, in parts that compile in parallel:
// part P adds, in table order, the P-th of `lib_parts` contiguous ranges of
// the one table in lib/lib_classes.hpp, and each part is made in a file of
// its own (lib/lib_part_<P>.cpp), so that no one file makes all the classes.
#include <cstddef>
#include <utility>

#include "py/ref.hpp"

namespace vuzad::lib {

inline constexpr std::size_t lib_parts = 6;

template <std::size_t Part>
void add_lib_part(PyObject* module);

// Adds every class, in table order.
inline void add_lib_classes(PyObject* module) {
    [&]<std::size_t... P>(std::index_sequence<P...>) {
        (add_lib_part<P>(module), ...);
    }(std::make_index_sequence<lib_parts>{});
}

}  // namespace vuzad::lib
