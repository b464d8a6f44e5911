#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backtest/backtest.hpp"
#include "backtest/trade_py.hpp"
#include "market/ctx_py.hpp"
#include "market/ctx_skip_py.hpp"
#include "py/instance.hpp"
#include "py/param.hpp"

namespace vuzad {

// The payload of the Python class `Backtest`: the engine cell (which holds the
// order book) and the cursor and store it runs on, shared with the `Ctx`.
struct PyBacktest {
    BacktestCell backtest;
    CtxCell ctx;
    ArcOhlcv ohlcv;

    using InitialCapital = py::Default<double, 1000>;
    static PyBacktest create(const PyCtx& source, InitialCapital initial_capital,
                             py::Default<bool, false> process_orders_on_close, py::Default<bool, false> debug);

    void on_bar_open() { backtest.write()->on_bar_open(); }
    void on_bar_close() { backtest.write()->on_bar_close(); }
    void signal(const PySignal& s) { backtest.write()->signal(s.value); }
    void signal_list(const SignalList& signals) { backtest.write()->signal_list(signals); }
    void signal_dict(const SignalMap& signals);
    void skip(const PyCtxSkip& target) { backtest.write()->skip(target.value); }
    std::string to_pine() const { return backtest.read()->to_pine(); }
    void display() const;
    double sharpe_ratio(double rfr) const { return backtest.read()->sharpe_ratio(rfr); }
    double sortino_ratio(double rfr) const { return backtest.read()->sortino_ratio(rfr); }
    std::uint64_t len() const { return ctx.read()->reader->len(); }
    // One cursor step and the bar-open hook; nothing at the end of the data.
    std::optional<std::uint64_t> step();
};

}  // namespace vuzad

// A sequence whose elements are `Signal` or None (a str is refused).
template <>
struct vuzad::py::Convert<vuzad::SignalList> {
    static vuzad::SignalList from(PyObject* o);
};

// A dict from bar index (an unsigned 64-bit int) to `Signal`.
template <>
struct vuzad::py::Convert<vuzad::SignalMap> {
    static vuzad::SignalMap from(PyObject* o);
};

template <>
struct vuzad::py::ClassDef<vuzad::PyBacktest> {
    static constexpr const char* name = "Backtest";
    static constexpr bool thread_bound = true;
    static constexpr std::array type_path{"vuzad_core", "backtest_py", "PyBacktest"};
    static std::vector<Member> members();
};
