/*
 * Binds each metrics function into a Python module under its own name. Each py::add_function call
 * takes the Python name, the function pointer and the keyword names of the parameters in C++
 * order. The calls run one after another on the same module object, so the order of the lines is
 * the order of registration.
 */
#include "backtest/metrics_py.hpp"

#include "backtest/metrics.hpp"
#include "py/module.hpp"

namespace vuzad {

// m is the module that receives every function. Each line adds exactly one.
void add_metric_functions(PyObject* m) {
    using namespace metrics;
    // expectancy is the only function that takes a sequence, the trade results as
    // std::vector<double>. Every other function takes scalars.
    py::add_function<"expectancy", &expectancy, "pnl">(m);
    py::add_function<"expectancy_score", &expectancy_score, "expectancy", "opportunity_bars">(m);
    py::add_function<"pnl", &pnl, "qty", "entry_price", "current_price">(m);
    py::add_function<"profit_factor", &profit_factor, "gross_profit", "gross_loss">(m);
    py::add_function<"long_net_profit_ratio", &long_net_profit_ratio, "long_net_profit", "short_net_profit">(m);
    // Both win_rate arguments are std::uint64_t counts, while the other parameters are doubles.
    py::add_function<"win_rate", &win_rate, "profitable_trades", "total_trades">(m);
    py::add_function<"avg_trade", &avg_trade, "net_profit", "closed_trades">(m);
    py::add_function<"avg_winning_trade", &avg_winning_trade, "gross_profit", "winning_trades">(m);
    py::add_function<"avg_losing_trade", &avg_losing_trade, "gross_loss", "losing_trades">(m);
    py::add_function<"avg_win_loss_ratio", &avg_win_loss_ratio, "avg_winning_trade", "avg_losing_trade">(m);
    py::add_function<"sharpe_ratio", &sharpe_ratio, "mean_returns", "std_returns", "risk_free_rate">(m);
    py::add_function<"sortino_ratio", &sortino_ratio, "mean_returns", "negative_returns_stdev", "risk_free_rate">(m);
    py::add_function<"omega_ratio", &omega_ratio, "positive_returns_sum", "negative_returns_sum", "risk_free_rate">(m);
    py::add_function<"net_profit_pct", &net_profit_pct, "net_profit", "initial_capital">(m);
    py::add_function<"gross_profit_pct", &gross_profit_pct, "gross_profit", "initial_capital">(m);
    py::add_function<"gross_loss_pct", &gross_loss_pct, "gross_loss", "initial_capital">(m);
    py::add_function<"long_net_profit_pct", &long_net_profit_pct, "long_net_profit", "initial_capital">(m);
    py::add_function<"short_net_profit_pct", &short_net_profit_pct, "short_net_profit", "initial_capital">(m);
    py::add_function<"accuracy", &accuracy, "tp_count", "fp_count", "fn_count", "tn_count">(m);
    py::add_function<"precision", &precision, "tp_count", "fp_count">(m);
    py::add_function<"recall", &recall, "tp_count", "fn_count">(m);
    py::add_function<"f1", &f1, "precision", "recall">(m);
}

}  // namespace vuzad
