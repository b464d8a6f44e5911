#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "market/ohlcv.hpp"
#include "market/ohlcv_bar_py.hpp"
#include "market/timeframe_py.hpp"
#include "py/instance.hpp"

namespace vuzad {

// A Python `slice` object given as an argument.
struct SliceArg {
    py::Ref slice;
};

// The payload of the Python class `Ohlcv`: one handle to a bar store.
// Const members are reads (shared borrow, shared hold of the store's lock);
// the others are edits (exclusive borrow, exclusive hold for the whole edit).
struct PyOhlcv {
    ArcOhlcv store;

    static PyOhlcv create() { return PyOhlcv{}; }
    static PyOhlcv from_bars(std::vector<PyOhlcvBar> bars);
    static PyOhlcv from_pandas(py::Obj df, std::optional<PyTimeframe> timeframe);

    PyTimeframe timeframe() const { return PyTimeframe{store.timeframe()}; }
    std::vector<PyOhlcvBar> bars() const;

    PyOhlcv slice(SliceArg s) const;
    PyOhlcv head(std::uint64_t count) const;
    PyOhlcv tail(std::uint64_t count) const;
    PyOhlcv copy() const { return PyOhlcv{store}; }
    PyOhlcv resample(PyTimeframe timeframe, bool align_utc) const;
    std::tuple<bool, std::vector<std::string>> sanity_check() const;
    py::Ref to_pandas() const;

    void extend(const PyOhlcv& other);
    void sort(bool ascending);
    void reverse();
    void clear();
    std::optional<PyOhlcvBar> pop();
    std::optional<PyOhlcvBar> shift();
    void push(const PyOhlcvBar& bar);
    void push_many(std::vector<PyOhlcvBar> bars);

    std::optional<PyOhlcvBar> get_item(std::int32_t index) const;
    std::uint64_t len() const { return store.len(); }
};

// The seven columns as a new dict of lists, keys "open_time", "close_time",
// "open", "high", "low", "close", "volume"; each column is its own copy.
py::Ref ohlcv_to_dict(const OhlcvReader& reader);

}  // namespace vuzad

template <>
struct vuzad::py::ClassDef<vuzad::PyOhlcv> {
    static constexpr const char* name = "Ohlcv";
    static std::vector<Member> members();
};

template <>
struct vuzad::py::Convert<vuzad::SliceArg> {
    static vuzad::SliceArg from(PyObject* o);
};
