#pragma once
// Strategy statistics computed from figures the caller supplies. Where a
// divisor has a zero test, a divisor of 0.0 or -0.0 gives NaN and a NaN
// divisor divides; elsewhere the plain floating-point quotient stands.
#include <cstdint>
#include <vector>

namespace vuzad::metrics {

// num / den, or NaN when den is zero.
double ratio_or_nan(double num, double den);
// A count ratio: both counts as floats, NaN for a zero count.
double count_ratio_or_nan(double num, std::uint64_t count);

// The expected result per unit of average loss of the trades `pnl`, with the
// smallest win left out when there are two or more.
double expectancy(const std::vector<double>& pnl);
double expectancy_score(double expectancy, double opportunity_bars);
double pnl(double qty, double entry_price, double current_price);
double profit_factor(double gross_profit, double gross_loss);
double long_net_profit_ratio(double long_net_profit, double short_net_profit);
double win_rate(std::uint64_t profitable_trades, std::uint64_t total_trades);
double avg_trade(double net_profit, std::uint64_t closed_trades);
double avg_winning_trade(double gross_profit, std::uint64_t winning_trades);
double avg_losing_trade(double gross_loss, std::uint64_t losing_trades);
double avg_win_loss_ratio(double avg_winning_trade, double avg_losing_trade);
double sharpe_ratio(double mean_returns, double std_returns, double risk_free_rate);
double sortino_ratio(double mean_returns, double negative_returns_stdev, double risk_free_rate);
double omega_ratio(double positive_returns_sum, double negative_returns_sum, double risk_free_rate);
double net_profit_pct(double net_profit, double initial_capital);
double gross_profit_pct(double gross_profit, double initial_capital);
double gross_loss_pct(double gross_loss, double initial_capital);
double long_net_profit_pct(double long_net_profit, double initial_capital);
double short_net_profit_pct(double short_net_profit, double initial_capital);
double accuracy(double tp_count, double fp_count, double fn_count, double tn_count);
double precision(double tp_count, double fp_count);
double recall(double tp_count, double fn_count);
double f1(double precision, double recall);

// Sums left to right from -0.0, so that a sum of nothing or of negative
// zeros stays -0.0.
double ordered_sum(const std::vector<double>& values);
// The arithmetic mean and the population variance, each a left-to-right sum
// divided by the count (NaN for no values).
double mean(const std::vector<double>& values);
double population_variance(const std::vector<double>& values, double mean);

}  // namespace vuzad::metrics
