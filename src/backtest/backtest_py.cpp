#include "backtest/backtest_py.hpp"

#include <cerrno>
#include <cstdio>

#include "py/members.hpp"
#include "py/slots.hpp"

namespace vuzad {

namespace {

// Read-only figures of the engine, by member pointer or by member function:
// one getter template serves each kind.
template <auto Field>
auto figure(const PyBacktest& b) {
    const auto bt = b.backtest.read();
    return (*bt).*Field;
}
template <auto Fn>
auto computed(const PyBacktest& b) {
    const auto bt = b.backtest.read();
    return ((*bt).*Fn)();
}

std::vector<PyTrade> trade_objects(const std::deque<Trade>& trades) {
    std::vector<PyTrade> out;
    out.reserve(trades.size());
    for (const Trade& t : trades) out.push_back(PyTrade{t});
    return out;
}

std::vector<PyTrade> open_trades(const PyBacktest& b) { return trade_objects(b.backtest.read()->open_trades); }
std::vector<PyTrade> closed_trades(const PyBacktest& b) { return trade_objects(b.backtest.read()->closed_trades); }
std::vector<PyTrade> all_trades(const PyBacktest& b) {
    const auto bt = b.backtest.read();
    std::vector<PyTrade> out = trade_objects(bt->open_trades);
    for (const Trade& t : bt->closed_trades) out.push_back(PyTrade{t});
    return out;
}

PyCtx cursor(const PyBacktest& b) { return PyCtx{b.ctx, b.ohlcv}; }

}  // namespace

PyBacktest PyBacktest::create(const PyCtx& source, InitialCapital initial_capital,
                              py::Default<bool, false> process_orders_on_close, py::Default<bool, false> debug) {
    // The capital is taken as given: zero, negative and NaN included.
    return PyBacktest{BacktestCell::make(source.ctx, initial_capital.value, process_orders_on_close.value, debug.value),
                      source.ctx, source.ohlcv};
}

void PyBacktest::signal_dict(const SignalMap& signals) {
    auto bt = backtest.write();
    bt->signal_list(signal_dict_to_list(signals, ctx));
}

void PyBacktest::display() const {
    // The report is written to the process's standard output directly; what
    // Python still buffers for it was printed earlier, so it goes out first.
    // A replacement stdout without a flush method holds nothing back (print
    // itself needs only write), so there is nothing to flush.
    if (py::Ref out = py::Ref::borrow(PySys_GetObject("stdout")); out && out.get() != Py_None) {
        py::Ref flush = py::Ref::steal(PyObject_GetAttrString(out.get(), "flush"));
        if (flush) {
            const py::Ref flushed = py::checked(PyObject_CallNoArgs(flush.get()));
        } else if (PyErr_ExceptionMatches(PyExc_AttributeError)) {
            PyErr_Clear();
        } else {
            throw py::ErrorAlreadySet{};
        }
    }
    const std::string text = backtest.read()->report();
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        // As Python's own print would fail (BrokenPipeError for a closed pipe).
        const int error = errno;
        std::clearerr(stdout);
        errno = error;
        PyErr_SetFromErrno(PyExc_OSError);
        throw py::ErrorAlreadySet{};
    }
}

std::optional<std::uint64_t> PyBacktest::step() { return backtest.write()->next_bar_open(); }

}  // namespace vuzad

namespace vuzad::py {

SignalList Convert<SignalList>::from(PyObject* o) {
    SignalList list;
    const auto add = [&](PyObject* item) {
        if (item == Py_None) {
            list.push_none();
        } else {
            list.push(from_py<PySignal>(item).value);
        }
    };
    if (PyList_Check(o)) {
        // An element converts without running Python code (None, a Signal's
        // native payload, or the error that ends the call), so nothing can
        // change the list under this loop: its length is read once and its
        // items are only borrowed.
        const Py_ssize_t n = PyList_Size(o);
        for (Py_ssize_t i = 0; i < n; ++i) add(PyList_GetItem(o, i));
        return list;
    }
    for_each_item(o, add);
    return list;
}

namespace {

using SignalEntries = std::vector<std::pair<std::uint64_t, Signal>>;

// The entries of a dict whose keys are all exact ints, read in place: such a
// key and a Signal convert without running Python code, so nothing can
// change the dict during the walk. Empty when a key of another type comes up
// (its `__index__` may run anything); then nothing was raised.
std::optional<SignalEntries> entries_in_place(PyObject* dict) {
    SignalEntries entries;
    entries.reserve(static_cast<std::size_t>(PyDict_Size(dict)));
    Py_ssize_t pos = 0;
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    while (PyDict_Next(dict, &pos, &key, &value)) {
        if (!PyLong_CheckExact(key)) return std::nullopt;
        entries.emplace_back(from_py<std::uint64_t>(key), from_py<PySignal>(value).value);
    }
    return entries;
}

// The same from a snapshot of the items, for keys of any type.
SignalEntries entries_of_items(PyObject* dict) {
    Ref items = checked(PyDict_Items(dict));
    const Py_ssize_t n = PyList_Size(items.get());
    SignalEntries entries;
    entries.reserve(static_cast<std::size_t>(n));
    for (Py_ssize_t i = 0; i < n; ++i) {
        PyObject* pair = PyList_GetItem(items.get(), i);
        const std::uint64_t key = from_py<std::uint64_t>(PyTuple_GetItem(pair, 0));
        entries.emplace_back(key, from_py<PySignal>(PyTuple_GetItem(pair, 1)).value);
    }
    return entries;
}

}  // namespace

SignalMap Convert<SignalMap>::from(PyObject* o) {
    if (!PyDict_Check(o)) raise_cannot_convert(o, "dict");
    // Both ways convert in the dict's order, so the first error is the same;
    // the walk in place converts nothing with side effects, so starting over
    // from a snapshot shows nothing of it.
    std::optional<SignalEntries> entries = entries_in_place(o);
    return SignalMap::of(entries ? std::move(*entries) : entries_of_items(o));
}

std::vector<Member> ClassDef<PyBacktest>::members() {
    using T = PyBacktest;
    using B = Backtest;
    return {
        ctor<T, &T::create, "ctx", "initial_capital", "process_orders_on_close", "debug">(),
        method<T, "on_bar_open", &T::on_bar_open>(),
        method<T, "on_bar_close", &T::on_bar_close>(),
        method<T, "signal", &T::signal, "signal">(),
        method<T, "signal_list", &T::signal_list, "signals">(),
        method<T, "signal_dict", &T::signal_dict, "signals">(),
        method<T, "skip", &T::skip, "skip">(),
        method<T, "to_pine", &T::to_pine>(),
        method<T, "display", &T::display>(),
        method<T, "sharpe_ratio", &T::sharpe_ratio, "rfr">(),
        method<T, "sortino_ratio", &T::sortino_ratio, "rfr">(),
        property<T, "initial_capital", &figure<&B::initial_capital>>(),
        property<T, "process_orders_on_close", &figure<&B::process_orders_on_close>>(),
        property<T, "ctx", &cursor>(),
        property<T, "equity", &computed<&B::equity>>(),
        property<T, "equity_list", &figure<&B::equity_list>>(),
        property<T, "net_equity", &computed<&B::net_equity>>("`initial_capital + net_profit`"),
        property<T, "net_equity_list", &figure<&B::net_equity_list>>(),
        property<T, "pnl_list", &computed<&B::pnl_list>>(),
        property<T, "open_profit", &figure<&B::open_profit>>(),
        property<T, "net_profit", &figure<&B::net_profit>>(),
        property<T, "net_profit_pct", &computed<&B::net_profit_pct>>(),
        property<T, "gross_profit", &figure<&B::gross_profit>>(),
        property<T, "gross_profit_pct", &computed<&B::gross_profit_pct>>(),
        property<T, "gross_loss", &figure<&B::gross_loss>>(),
        property<T, "gross_loss_pct", &computed<&B::gross_loss_pct>>(),
        property<T, "win_rate", &computed<&B::win_rate>>(),
        property<T, "profit_factor", &computed<&B::profit_factor>>(),
        property<T, "avg_trade", &computed<&B::avg_trade>>(),
        property<T, "avg_winning_trade", &computed<&B::avg_winning_trade>>(),
        property<T, "avg_losing_trade", &computed<&B::avg_losing_trade>>(),
        property<T, "avg_win_loss_ratio", &computed<&B::avg_win_loss_ratio>>(),
        property<T, "returns_list", &computed<&B::returns_list>>(),
        property<T, "position_size", &figure<&B::position_size>>(),
        property<T, "open_trades", &open_trades>(),
        property<T, "closed_trades", &closed_trades>(),
        property<T, "trades", &all_trades>(),
        slot_len<T, &T::len>(),
        slot_iter_self<T>(),
        slot_next<T, &T::step>(),
    };
}

}  // namespace vuzad::py
