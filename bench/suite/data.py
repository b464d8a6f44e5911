"""The one data set every case runs on: a seeded random walk of bars with UTC
timestamps, and the signals of a moving-average crossover on it."""

from dataclasses import dataclass

import numpy as np
import pandas as pd

import vuzad_core as vc

SEED = 20260607
COLUMNS = ["open_time", "close_time", "open", "high", "low", "close", "volume"]
PRICE_COLUMNS = ["open", "high", "low", "close", "volume"]


def make_frame(n, seed=SEED):
    """n one-minute bars from 2020-01-01 UTC. Prices follow a geometric
    random walk (0.1% a bar), so they stay positive over any length; each
    open lies near the previous close and the wicks enclose open and close."""
    rng = np.random.default_rng(seed)
    close = 100.0 * np.exp(np.cumsum(rng.standard_normal(n) * 0.001))
    open_ = np.empty(n)
    open_[0] = 100.0
    open_[1:] = close[:-1]
    open_ *= 1.0 + rng.standard_normal(n) * 0.0002
    wicks = np.abs(rng.standard_normal((2, n))) * 0.0005
    open_time = pd.date_range("2020-01-01", periods=n, freq="min", tz="UTC")
    return pd.DataFrame(
        {
            "open_time": open_time,
            "close_time": open_time + pd.Timedelta(minutes=1),
            "open": open_,
            "high": np.maximum(open_, close) * (1.0 + wicks[0]),
            "low": np.minimum(open_, close) * (1.0 - wicks[1]),
            "close": close,
            "volume": rng.uniform(1.0, 1000.0, n),
        }
    )


def moving_average(x, length):
    total = np.cumsum(np.concatenate(([0.0], x)))
    out = np.full(len(x), np.nan)
    out[length - 1 :] = (total[length:] - total[:-length]) / length
    return out


def crossover_signals(close, fast=10, slow=50):
    """Bars where the fast average crosses above the slow one (go long) and
    below it (go short); the two alternate."""
    f, s = moving_average(close, fast), moving_average(close, slow)
    above = f > s
    before = np.concatenate(([False], above[:-1]))
    warm = np.concatenate(([False], ~np.isnan(s[:-1]))) & ~np.isnan(s)
    return above & ~before & warm, ~above & before & warm


def signal_list(up, down):
    """One optional Signal per bar for this library's backtest: reverse to one
    contract long or short at each crossing (the first crossing opens one)."""
    signals = [None] * len(up)
    position = 0.0
    for i in np.flatnonzero(up | down):
        target = 1.0 if up[i] else -1.0
        signals[i] = vc.Signal.Size(target - position)
        position = target
    return signals


@dataclass
class Market:
    """The data set at full size and cut to the first `slow_n` bars for the
    slow peers."""

    n: int
    slow_n: int
    frame: pd.DataFrame
    store: vc.Ohlcv
    close: np.ndarray
    src: list  # the close column as this library hands it out
    up: np.ndarray
    down: np.ndarray

    @classmethod
    def make(cls, n, slow_n):
        frame = make_frame(n)
        store = vc.Ohlcv.from_pandas(frame)
        close = frame["close"].to_numpy()
        up, down = crossover_signals(close)
        return cls(n, min(slow_n, n), frame, store, close, store.close, up, down)

    def head(self, count):
        """The same data cut to its first `count` bars."""
        return Market(
            count,
            min(self.slow_n, count),
            self.frame.iloc[:count].reset_index(drop=True),
            self.store.head(count),
            self.close[:count],
            self.src[:count],
            self.up[:count],
            self.down[:count],
        )
