#pragma once
#include "core/ohlcv.hpp"
#include "py/cls.hpp"

namespace vuzad {

// The payload of the Python class `Ohlcv`: one handle to a bar store.
struct PyOhlcv {
    ArcOhlcv store;
};

}  // namespace vuzad

template <>
struct vuzad::py::ClassDef<vuzad::PyOhlcv> {
    static constexpr const char* name = "Ohlcv";
    static constexpr const char* type_path = nullptr;
    static std::vector<Member> members();
};
