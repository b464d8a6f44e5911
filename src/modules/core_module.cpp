// The entry point and initialiser of the core module `vuzad_core`.
#include "backtest/backtest_py.hpp"
#include "backtest/metrics_py.hpp"
#include "backtest/trade_py.hpp"
#include "market/ctx_py.hpp"
#include "market/ctx_skip_py.hpp"
#include "market/ohlcv_bar_py.hpp"
#include "market/ohlcv_py.hpp"
#include "market/sym_py.hpp"
#include "market/timeframe_py.hpp"
#include "modules/version.hpp"
#include "py/module.hpp"

namespace vuzad {

namespace {

// Returns a std::string copy of the build's version text, for the module function to hand back.
std::string get_core_version() { return core_version; }

// Registration order is the module's public order (`__all__`).
void init_core_module(PyObject* m) {
    py::add_class<PyTimeframe>(m);
    py::add_class<PySym>(m);
    py::add_class<PySymKind>(m);
    py::add_class<PyOhlcv>(m);
    py::add_class<PyCtx>(m);
    py::add_class<PyTrade>(m);
    py::add_class<PyTradeEvent>(m);
    py::add_class<PyTradeDirection>(m);
    py::add_class<PyBacktest>(m);
    py::add_class<PySignal>(m);
    py::add_class<PyOhlcvBar>(m);
    py::add_class<PyCtxSkip>(m);
    // Registered with a leading underscore, while the indicator module registers the same getter
    // as get_core_version.
    py::add_function<"_get_core_version", &get_core_version>(m);
    // The metric functions are added after every class, so they come last in the public order.
    add_metric_functions(m);
}

// The module has a state size of zero, so it keeps no per-module state, and its docstring is
// empty.
py::ModuleSpec core_module{
    .def = {PyModuleDef_HEAD_INIT, "vuzad_core", "", 0, nullptr, nullptr, nullptr, nullptr, nullptr},
    .init = &init_core_module,
};

}  // namespace

}  // namespace vuzad

// The interpreter finds this initialiser by the module name, so PyInit_vuzad_core must stay in
// step with "vuzad_core" above.
PyMODINIT_FUNC PyInit_vuzad_core() { return vuzad::py::module_entry(vuzad::core_module); }
