#pragma once
// Batch `Batch` of the registration of `_lib`'s classes (lib/registry.hpp):
// the classes of its range of the table in lib/lib_classes.hpp.
#include <cstddef>
#include <tuple>
#include <utility>

#include "lib/indicator.hpp"
#include "lib/lib_classes.hpp"
#include "lib/registry.hpp"

namespace vuzad::lib {

template <std::size_t Batch>
void add_lib_batch(PyObject* module) {
    static_assert(Batch < lib_batches);
    constexpr std::size_t count = std::tuple_size_v<LibClasses>;
    constexpr std::size_t first = Batch * count / lib_batches;
    constexpr std::size_t last = (Batch + 1) * count / lib_batches;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (add_indicator<std::tuple_element_t<first + I, LibClasses>>(module), ...);
    }(std::make_index_sequence<last - first>{});
}

}  // namespace vuzad::lib
