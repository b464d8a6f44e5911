#pragma once
#include "market/ohlcv_bar.hpp"
#include "py/instance.hpp"

namespace vuzad {

struct PyOhlcvBar {
    OhlcvBar bar;

    static PyOhlcvBar create(std::optional<Instant> open_time, std::optional<Instant> close_time,
                             std::optional<double> open, std::optional<double> high, std::optional<double> low,
                             std::optional<double> close, std::optional<double> volume);
    // Exclusive on the receiver although it changes nothing, so that merging
    // a bar with itself is refused as a borrow conflict.
    PyOhlcvBar merge(const PyOhlcvBar& other) { return PyOhlcvBar{bar.merge(other.bar)}; }
    py::Ref to_dict() const;
    static PyOhlcvBar from_dict(py::Obj obj);
    std::string debug_text() const { return bar.debug_text(); }
};

// The seven fields as a new dict, in declared order.
py::Ref bar_to_dict(const OhlcvBar& bar);

}  // namespace vuzad

template <>
struct vuzad::py::ClassDef<vuzad::PyOhlcvBar> {
    static constexpr const char* name = "OhlcvBar";
    static std::vector<Member> members();
};
