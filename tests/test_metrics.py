"""The 22 metric functions of the core module."""

import pytest

import vuzad_core as vc
from conftest import same

NAN = float("nan")
INF = float("inf")

SIGNATURES = {
    "expectancy": "(pnl)",
    "expectancy_score": "(expectancy, opportunity_bars)",
    "pnl": "(qty, entry_price, current_price)",
    "profit_factor": "(gross_profit, gross_loss)",
    "long_net_profit_ratio": "(long_net_profit, short_net_profit)",
    "win_rate": "(profitable_trades, total_trades)",
    "avg_trade": "(net_profit, closed_trades)",
    "avg_winning_trade": "(gross_profit, winning_trades)",
    "avg_losing_trade": "(gross_loss, losing_trades)",
    "avg_win_loss_ratio": "(avg_winning_trade, avg_losing_trade)",
    "sharpe_ratio": "(mean_returns, std_returns, risk_free_rate)",
    "sortino_ratio": "(mean_returns, negative_returns_stdev, risk_free_rate)",
    "omega_ratio": "(positive_returns_sum, negative_returns_sum, risk_free_rate)",
    "net_profit_pct": "(net_profit, initial_capital)",
    "gross_profit_pct": "(gross_profit, initial_capital)",
    "gross_loss_pct": "(gross_loss, initial_capital)",
    "long_net_profit_pct": "(long_net_profit, initial_capital)",
    "short_net_profit_pct": "(short_net_profit, initial_capital)",
    "accuracy": "(tp_count, fp_count, fn_count, tn_count)",
    "precision": "(tp_count, fp_count)",
    "recall": "(tp_count, fn_count)",
    "f1": "(precision, recall)",
}


def test_registration_order_and_signatures():
    names = vc.__all__[vc.__all__.index("_get_core_version") + 1 :]
    assert names == list(SIGNATURES)
    for name, sig in SIGNATURES.items():
        fn = getattr(vc, name)
        assert fn.__text_signature__ == sig, name
        assert fn.__module__ == "vuzad_core"


@pytest.mark.parametrize(
    "pnl, expected",
    [
        # Wins sorted [20, 10], the smallest removed: (20 * 0.5 + 0.5 * -5) / 5.
        ([10.0, 20.0, -5.0], 1.5),
        # A single win stays.
        ([10.0, -5.0], 0.5),
        # 0.0 is a loss: (5 * 1/3 + 2/3 * -2.5) / 2.5.
        ([0.0, 5.0, -5.0], 0.0),
        # No loss, no win, nothing at all, a NaN loss: NaN.
        ([10.0, 20.0], NAN),
        ([-1.0], NAN),
        ([], NAN),
        ([5.0, NAN], NAN),
        # Losses summing to zero divide by |0|.
        ([5.0, 0.0], INF),
        ([5.0, 0.0, -0.0], INF),
        ([0.0], NAN),
        # Ints and tuples convert.
        ((10, 20, -5), 1.5),
    ],
)
def test_expectancy(pnl, expected):
    assert same(vc.expectancy(pnl), expected)


def test_expectancy_sums_the_wins_in_descending_order():
    # Descending, 1e16 + 1.0 + 1.0 stays 1e16; ascending it would reach 1e16 + 2.
    wins = [1.0, 1e16, 1.0, 1.0]
    got = vc.expectancy(wins + [-1.0])
    assert got == (1e16 / 3 * 0.75 + 0.25 * -1.0) / 1.0


def test_expectancy_refuses_a_str():
    with pytest.raises(TypeError) as info:
        vc.expectancy("abc")
    assert str(info.value).startswith("argument 'pnl': ")
    with pytest.raises(TypeError) as info:
        vc.expectancy([1.0, "x"])
    assert str(info.value) == "argument 'pnl': must be real number, not str"


@pytest.mark.parametrize(
    "name, args, expected",
    [
        ("expectancy_score", (1.5, 4.0), 6.0),
        ("pnl", (2.0, 10.0, 12.5), 5.0),
        ("pnl", (-2.0, 10.0, 12.5), -5.0),
        ("profit_factor", (10.0, 4.0), 2.5),
        ("profit_factor", (10.0, 0.0), NAN),
        ("profit_factor", (10.0, -0.0), NAN),
        ("profit_factor", (10.0, NAN), NAN),
        ("long_net_profit_ratio", (100.0, -50.0), 2.0),
        ("long_net_profit_ratio", (100.0, 0.0), NAN),
        ("long_net_profit_ratio", (0.0, 50.0), -0.0),
        ("win_rate", (3, 4), 0.75),
        ("win_rate", (0, 0), NAN),
        ("win_rate", (5, 4), 1.25),
        ("avg_trade", (10.0, 4), 2.5),
        ("avg_trade", (10.0, 0), NAN),
        ("avg_winning_trade", (9.0, 3), 3.0),
        ("avg_winning_trade", (9.0, 0), NAN),
        ("avg_losing_trade", (9.0, 2), 4.5),
        ("avg_losing_trade", (9.0, 0), NAN),
        ("avg_win_loss_ratio", (3.0, 1.5), 2.0),
        ("avg_win_loss_ratio", (3.0, 0.0), NAN),
        ("sharpe_ratio", (0.05, 0.1, 0.01), (0.05 - 0.01) / 0.1),
        ("sharpe_ratio", (0.05, 0.0, 0.01), NAN),
        ("sortino_ratio", (0.05, 0.2, 0.01), (0.05 - 0.01) / 0.2),
        ("sortino_ratio", (0.05, -0.0, 0.01), NAN),
        ("omega_ratio", (3.0, 2.0, 1.0), 1.0),
        ("omega_ratio", (3.0, 0.0, 1.0), NAN),
        # No zero test: the plain quotient stands.
        ("net_profit_pct", (10.0, 0.0), INF),
        ("net_profit_pct", (50.0, 1000.0), 0.05),
        ("gross_profit_pct", (-10.0, 0.0), -INF),
        ("gross_loss_pct", (0.0, 0.0), NAN),
        ("long_net_profit_pct", (25.0, 100.0), 0.25),
        ("short_net_profit_pct", (-25.0, 100.0), -0.25),
        ("accuracy", (1.0, 1.0, 1.0, 1.0), 0.5),
        ("accuracy", (0.0, 0.0, 0.0, 0.0), NAN),
        # The divisor is summed as ((fp + tp) + fn) + tn: 1e16 + 1 + 1 stays 1e16.
        ("accuracy", (1e16, 1.0, 1.0, 0.0), 1.0),
        ("precision", (3.0, 1.0), 0.75),
        ("precision", (0.0, 0.0), NAN),
        ("recall", (1.0, 0.0), 1.0),
        ("recall", (1.0, 3.0), 0.25),
        ("f1", (0.5, 0.5), 0.5),
        ("f1", (0.0, 0.0), NAN),
        ("f1", (1.0, 0.0), 0.0),
    ],
)
def test_metric(name, args, expected):
    got = getattr(vc, name)(*args)
    assert type(got) is float
    assert same(got, expected)


def test_keywords_and_number_conversions():
    assert vc.pnl(qty=2.0, current_price=12.5, entry_price=10.0) == 5.0
    assert vc.win_rate(total_trades=4, profitable_trades=True) == 0.25
    assert vc.precision(3, 1) == 0.75  # counts of the classification scores are floats

    class Half:
        def __float__(self):
            return 0.5

    assert vc.f1(Half(), Half()) == 0.5


@pytest.mark.parametrize(
    "call, error, message",
    [
        (lambda: vc.win_rate(-1, 4), OverflowError, "can't convert negative int to unsigned"),
        (lambda: vc.avg_trade(1.0, 2**64), OverflowError, None),
        (
            lambda: vc.win_rate(1.5, 4),
            TypeError,
            "argument 'profitable_trades': 'float' object cannot be interpreted as an integer",
        ),
        (
            lambda: vc.avg_losing_trade(1.0, "2"),
            TypeError,
            "argument 'losing_trades': 'str' object cannot be interpreted as an integer",
        ),
        (lambda: vc.f1("x", 1.0), TypeError, "argument 'precision': must be real number, not str"),
        (lambda: vc.accuracy(1.0, 1.0, 1.0, None), TypeError, "argument 'tn_count': must be real number, not NoneType"),
        (lambda: vc.pnl(1.0, 2.0), TypeError, "pnl() missing 1 required positional argument: 'current_price'"),
        (lambda: vc.recall(1.0, 2.0, 3.0), TypeError, "recall() takes 2 positional arguments but 3 were given"),
        (
            lambda: vc.omega_ratio(1.0, 2.0, rfr=0.0),
            TypeError,
            "omega_ratio() got an unexpected keyword argument 'rfr'",
        ),
    ],
)
def test_errors(call, error, message):
    with pytest.raises(error) as info:
        call()
    if message is not None:
        assert str(info.value) == message
