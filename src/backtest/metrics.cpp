/*
 * Computes backtest statistics from numbers the caller supplies, with no state kept between calls.
 * The ratio functions route through ratio_or_nan, so a zero divisor yields NaN rather than an
 * infinity. The percentage and classification functions divide directly instead. ordered_sum is
 * the one left-to-right summation that mean, population_variance and expectancy all build on.
 */
#include "backtest/metrics.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace vuzad::metrics {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

double as_float(std::uint64_t count) { return static_cast<double>(count); }

}  // namespace

// The test den == 0.0 also matches -0.0, so ratio_or_nan(3, -0.0) is NaN. A NaN den fails the test
// and divides, which still gives NaN. For example, (1, 4) gives 0.25.
double ratio_or_nan(double num, double den) { return den == 0.0 ? nan : num / den; }

double count_ratio_or_nan(double num, std::uint64_t count) { return ratio_or_nan(num, as_float(count)); }

double ordered_sum(const std::vector<double>& values) {
    // Starting at -0.0 keeps an empty sum at -0.0, because -0.0 + -0.0 is -0.0. Starting at 0.0
    // would turn that into +0.0.
    double sum = -0.0;
    for (const double v : values) sum += v;
    return sum;
}

// An empty vector gives -0.0 / 0.0, which is NaN.
double mean(const std::vector<double>& values) { return ordered_sum(values) / as_float(values.size()); }

// Divides by n, not n - 1, around the mean the caller passes in. For {1, 3} with mean 2 the result
// is (1 + 1) / 2 = 1.
double population_variance(const std::vector<double>& values, double mean) {
    double sum = -0.0;
    for (const double v : values) {
        const double d = v - mean;
        sum += d * d;
    }
    return sum / as_float(values.size());
}

double expectancy(const std::vector<double>& pnl) {
    // Wins are the profits; a zero or NaN result counts as a loss.
    std::vector<double> wins;
    std::vector<double> losses;
    // The test v > 0.0 is false for zero and for NaN, so both land in losses.
    for (const double v : pnl) (v > 0.0 ? wins : losses).push_back(v);
    // The smallest win is left out as an outlier guard, unless it is the only one.
    if (wins.size() >= 2) {
        // Sorting in descending order leaves the smallest win last, where pop_back drops it.
        std::sort(wins.begin(), wins.end(), std::greater<>());
        wins.pop_back();
    }
    const double w = as_float(wins.size());
    const double l = as_float(losses.size());
    const double t = w + l;
    // With no trades at all the rates fall back to 0 and 1 instead of 0 / 0.
    const double win_rate = t == 0.0 ? 0.0 : w / t;
    const double loss_rate = t == 0.0 ? 1.0 : l / t;
    // An empty group divides -0.0 by 0, so its average is NaN, and NaN carries into the result.
    // Trace for {5, 3, -2}: wins become {5}, losses {-2}, both rates 0.5, so (2.5 - 1) / 2 = 0.75.
    const double avg_win = ordered_sum(wins) / w;
    const double avg_loss = ordered_sum(losses) / l;
    return (avg_win * win_rate + loss_rate * avg_loss) / std::fabs(avg_loss);
}

double expectancy_score(double expectancy, double opportunity_bars) { return expectancy * opportunity_bars; }

// Works for shorts through a negative qty: qty -2 from 10 to 8 gives -2 * -2 = 4.
double pnl(double qty, double entry_price, double current_price) { return qty * (current_price - entry_price); }

double profit_factor(double gross_profit, double gross_loss) { return ratio_or_nan(gross_profit, gross_loss); }

double long_net_profit_ratio(double long_net_profit, double short_net_profit) {
    // Negates the long figure before dividing. Long 100 against short -50 gives -100 / -50 = 2.
    return ratio_or_nan(-long_net_profit, short_net_profit);
}

double win_rate(std::uint64_t profitable_trades, std::uint64_t total_trades) {
    // A total_trades of 0 gives NaN.
    return count_ratio_or_nan(as_float(profitable_trades), total_trades);
}

double avg_trade(double net_profit, std::uint64_t closed_trades) {
    return count_ratio_or_nan(net_profit, closed_trades);
}

double avg_winning_trade(double gross_profit, std::uint64_t winning_trades) {
    return count_ratio_or_nan(gross_profit, winning_trades);
}

double avg_losing_trade(double gross_loss, std::uint64_t losing_trades) {
    return count_ratio_or_nan(gross_loss, losing_trades);
}

double avg_win_loss_ratio(double avg_winning_trade, double avg_losing_trade) {
    return ratio_or_nan(avg_winning_trade, avg_losing_trade);
}

double sharpe_ratio(double mean_returns, double std_returns, double risk_free_rate) {
    return ratio_or_nan(mean_returns - risk_free_rate, std_returns);
}

double sortino_ratio(double mean_returns, double negative_returns_stdev, double risk_free_rate) {
    return ratio_or_nan(mean_returns - risk_free_rate, negative_returns_stdev);
}

double omega_ratio(double positive_returns_sum, double negative_returns_sum, double risk_free_rate) {
    return ratio_or_nan(positive_returns_sum - risk_free_rate, negative_returns_sum);
}

// There is no zero test here, so a capital of 0 gives an infinity or NaN.
double net_profit_pct(double net_profit, double initial_capital) { return net_profit / initial_capital; }

double gross_profit_pct(double gross_profit, double initial_capital) { return gross_profit / initial_capital; }

double gross_loss_pct(double gross_loss, double initial_capital) { return gross_loss / initial_capital; }

double long_net_profit_pct(double long_net_profit, double initial_capital) { return long_net_profit / initial_capital; }

double short_net_profit_pct(double short_net_profit, double initial_capital) {
    return short_net_profit / initial_capital;
}

// There is no zero test; all four counts at zero give 0 / 0, which is NaN.
double accuracy(double tp_count, double fp_count, double fn_count, double tn_count) {
    return (tp_count + tn_count) / (((fp_count + tp_count) + fn_count) + tn_count);
}

double precision(double tp_count, double fp_count) { return tp_count / (fp_count + tp_count); }

double recall(double tp_count, double fn_count) { return tp_count / (fn_count + tp_count); }

// Computes 2PR / (P + R). P = 0.5 and R = 1 gives 1 / 1.5 ≈ 0.667. P + R of zero gives NaN.
double f1(double precision, double recall) { return ratio_or_nan((precision * recall) * 2.0, precision + recall); }

}  // namespace vuzad::metrics
