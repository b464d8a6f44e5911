"""Calls as a user writes them, for the type checkers only (never run).

tests/test_typing.py checks this file with mypy --strict and pyright against
the stubs. Every line without an ignore comment must pass both; every line
with `# type: ignore[<mypy code>]` must be refused by both, since each of them
reports an ignore comment that silences nothing.
"""

from array import array

import numpy as np
import pandas as pd

import _lib
import vuzad_core as vz

ohlcv = vz.Ohlcv.from_bars([vz.OhlcvBar(close=1.0), vz.OhlcvBar(close=2.0)])
ctx = vz.Ctx(ohlcv)
sma = _lib.Incr_fn_sma_37499f(ctx.copy())
frame = ohlcv.to_pandas()

# Series inputs: whatever the sequence conversion reads.
from_list: list[float] = sma.collect(ohlcv.close, 2)
from_tuple = sma.collect((1.0, 2.0), 2)
from_ints = sma.collect([1, 2, 3])
from_ndarray = sma.collect(np.array([1.0, 2.0]), 2)
from_int_ndarray = sma.collect(np.arange(3))
from_array = sma.collect(array("d", [1.0, 2.0]), 2)
from_series = sma.collect(pd.Series([1.0, 2.0]), 2)
from_column = sma.collect(frame["close"], 2)
from_attribute = sma.collect(frame.close)
since = _lib.Incr_fn_barssince_738b6b(ctx.copy())
from_conditions = since.collect([True, None, False])
from_bool_ndarray = since.collect(np.array(ohlcv.close) > 1.5)
crossed = _lib.Incr_fn_crossover_82ca90(ctx.copy()).collect(ohlcv.close, from_list)
from_results = since.collect(crossed)
score = vz.expectancy(np.array([1.0, -2.0])) + vz.expectancy([1.0, -2.0]) + vz.expectancy(pd.Series([1.0]))
store = vz.Ohlcv.from_bars(ohlcv.bars)
store.push_many((vz.OhlcvBar(close=3.0),))
read_back = vz.Ohlcv.from_pandas(frame, vz.Timeframe.Days(1))

# Results the runtime guarantees are not optional.
bt = vz.Backtest(vz.Ctx(ohlcv))
bt.signal_list([vz.Signal.Long(), None])
entry_prices = [t.entry.price for t in bt.trades]
value: float = _lib.Incr_fn_supertrend_d581dc(ctx.copy()).next(1.0, 3.0, 10)[0]
direction: int = _lib.Incr_fn_supertrend_d581dc(ctx.copy()).next(1.0, 3.0, 10)[1]

# Refused: what fails at run time, or may be None.
for _ in ohlcv:  # type: ignore[misc]
    pass
text = sma.collect("1.0")  # type: ignore[arg-type]
generated = sma.collect(x for x in [1.0, 2.0])  # type: ignore[arg-type]
words = sma.collect(["1.0"])  # type: ignore[list-item]
nones = sma.collect([None])  # type: ignore[list-item]
ints_as_conditions = since.collect([1, 0])  # type: ignore[list-item]
a_list_for_next = sma.next([1.0])  # type: ignore[arg-type]
floats_as_bars = vz.Ohlcv.from_bars([1.0])  # type: ignore[list-item]
bt.signal_list([1])  # type: ignore[list-item]
pnl_text = vz.expectancy("1.0")  # type: ignore[arg-type]
a_bar_or_none = ohlcv[5].close  # type: ignore[union-attr]
a_step_or_none = ctx.next() + 1  # type: ignore[operator]
