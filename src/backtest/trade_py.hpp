/*
 * Declares the Python-facing wrappers, each holding one engine value in its value field. It also
 * specialises py::ClassDef for each one, giving the Python class name and the member list that
 * trade_py.cpp defines.
 */
#pragma once
#include "backtest/trade.hpp"
#include "py/instance.hpp"

namespace vuzad {

struct PySignal {
    Signal value;

    // Builds a signal with both labels empty.
    static PySignal of_kind(SignalKind kind) { return PySignal{Signal{kind, std::nullopt, std::nullopt}}; }
};

struct PyTradeEvent {
    TradeEvent value;

    py::Ref to_dict() const;
};

struct PyTradeDirection {
    TradeDirection value;

    std::string debug_text() const;
    // Gives 1 for Long and -1 for Short, the enum's underlying values.
    std::int64_t as_int() const { return static_cast<std::int64_t>(value); }
    py::Ref compare(PyObject* other, int op) const;
};

struct PyTrade {
    Trade value;

    py::Ref to_dict() const;
};

}  // namespace vuzad

// name is the class name Python sees.
template <>
struct vuzad::py::ClassDef<vuzad::PySignal> {
    static constexpr const char* name = "Signal";
    static std::vector<Member> members();
};

template <>
struct vuzad::py::ClassDef<vuzad::PyTradeEvent> {
    static constexpr const char* name = "TradeEvent";
    static std::vector<Member> members();
};

template <>
struct vuzad::py::ClassDef<vuzad::PyTradeDirection> {
    static constexpr const char* name = "TradeDirection";
    static std::vector<Member> members();
};

template <>
struct vuzad::py::ClassDef<vuzad::PyTrade> {
    static constexpr const char* name = "Trade";
    static std::vector<Member> members();
};
