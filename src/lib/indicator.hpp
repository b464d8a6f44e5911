#pragma once
// The generated indicator class protocol: one template that turns an
// indicator type into its Python class, with `__new__(ctx)`, `next`,
// `collect`, docs, text signatures, borrow and thread rules.
//
// ---- writing an indicator ----
//
// An indicator is a plain engine type in namespace vuzad::ind, one section of
// its family header (which includes no Python header; the type must be
// nothrow-movable, which records and series are), for example in
// indicators/basic/averages.hpp:
//
//   struct Incr_fn_sma_37499f : rt::Script<> {
//       static constexpr const char* name = "Incr_fn_sma_37499f";
//       // The parameters of `next` and `collect`, in the order of eval's
//       // (`std::array<rt::ParamDecl, 0>` when there are none): keyword,
//       // kind, default, meaning (runtime/params.hpp). The kind says how the
//       // text signatures show a parameter and what eval receives for it;
//       // an option's default is resolved here, before eval runs.
//       static constexpr std::array params{
//           rt::series_input("_6679_src", rt::source_meaning),
//           rt::int_option("_6680_length", 14, rt::length_meaning),
//       };
//       // The names of the result's elements (one for a scalar result), and
//       // what the reference says of the class.
//       static constexpr std::array results{"value"};
//       static constexpr rt::About about{
//           .computes = "The mean of the last `length` values of `src`.",
//           .warmup = "first value on bar `length`",
//           .na = "...",
//       };
//
//       // The base holds the bar context `sc` on the cursor of the Ctx the
//       // class is made with. Its argument declares the bar values eval
//       // reads and how far back, for example
//       // `rt::Script<rt::BarReads{.high = rt::all, .close = 2}>`; the
//       // average reads none, and a value not declared cannot be read.
//       using Script::Script;
//
//       // One evaluation of the class's compiled step: push the inputs into
//       // their series, `sc.advance_bar(bar)`, then compute. The bar has been
//       // read before the call, so an evaluation that cannot find a bar never
//       // gets here and leaves no trace. In `collect` it runs while the store
//       // is held shared: it reads bars only from `bar`, never the store.
//       double eval(const rt::BarRef& bar, double src_value, rt::OptInt length) {
//           src.push(src_value);
//           sc.advance_bar(bar);
//           return sma.sma(src, length);
//       }
//
//       // State, in this order: call-site records, own series, input series.
//       SmaState sma;
//       rt::FloatSeries src;
//   };
//
// A building block that composites call with records and series they own is a
// separate static `step`; `eval` is only the evaluation the protocol drives.
//
// and one row in the registration table of lib/lib_classes.hpp:
//
//   ind::Incr_fn_sma_37499f,
//
// A class whose step sums over a window may also evaluate a block of
// consecutive bars in `collect`:
//
//   bool eval_block(const rt::BarBlock& bars, double* out, const double* src_values, rt::OptInt length);
//
// with an input per eval parameter, a series input as the block's values
// (one per bar) and anything else as eval takes it, and the results written
// to out[0 … bars.size − 1]. It leaves every record and series as eval on
// each bar in turn would, or returns false having changed nothing, and the
// protocol then evaluates each bar with eval.
//
// Parameter kinds (rt::ParamKind), each with the type eval receives (checked
// at compile time) and how the text signatures show it. They are kinds of
// the binding layer's one parameter-kind system (py/param.hpp): `Next<P>`
// and `Collect<P>` are how `next` and `collect` take a parameter P.
//
//   series_input     double, float series input, "=...". next: one float,
//                    anything the interpreter turns into a float (None
//                    refused); omitted NaN. collect: a sequence of floats (a
//                    str refused), omitted an empty list; bar i reads element
//                    i (the absolute bar index), NaN past its end.
//   condition_input  rt::Bool3, bool series input, "=None" in next, "=..." in
//                    collect. next: a bool or numpy bool; omitted or None is
//                    na. collect: a sequence of bools or None, na past its end.
//   int_option       rt::OptInt / double / rt::Bool3, "=None": omitted or
//   float_option     None, the declared default (na where it has none,
//   bool_option      `rt::no_default`); otherwise the value given.
//   float_value      double, a float given once for all bars, "=..." in both;
//                    omitted NaN, None refused.
//
// Result kinds, read from the return type of `eval`:
//
//   double          float (NaN as nan)
//   std::int64_t    int, never na
//   rt::OptInt      int, or None for na
//   rt::Bool3       bool, or None for na
//   std::tuple<...> a tuple of the above, converted element by element
//   void            the main script's body: next returns None; collect returns
//                   {"alerts": [], "locals": {}} (the script raises no alert)
//
// `collect` converts every argument once into native values, then loops with
// the one cursor step (`ctx_run_held`, under one shared hold of the store,
// each bar passed in place), and
// puts each result straight into the list it returns. No borrow of the cursor cell is held while Python code can run:
// the arguments are converted before the bar is read.
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "market/ctx.hpp"
#include "py/members.hpp"
#include "py/module.hpp"
#include "py/param.hpp"
#include "runtime/ctx.hpp"
#include "runtime/params.hpp"
#include "runtime/series.hpp"

// A bool series value as a result: True, False, or None for na.
template <>
struct vuzad::py::Convert<vuzad::rt::Bool3> {
    static PyObject* make(rt::Bool3 v) noexcept {
        switch (v) {
            case rt::Bool3::False:
                return Ref::borrow(Py_False).release();
            case rt::Bool3::True:
                return Ref::borrow(Py_True).release();
            case rt::Bool3::Na:
                break;
        }
        return Ref::borrow(Py_None).release();
    }
};

namespace vuzad::lib {

// The Python payload of an indicator class: the indicator itself.
template <class T>
struct PyIndicator {
    T ind;
};

// An eval parameter of type P as `next` takes it (one value) and as
// `collect` takes it (a value per bar, or one for all bars). Each kind's
// `at(holder, bar)` is the value that the evaluation of bar `bar` receives.
template <class P>
struct Next {};
template <class P>
struct Collect {};

// Parameter I of indicator T, as T::params declares it.
template <class T, std::size_t I>
struct Declared {};

}  // namespace vuzad::lib

namespace vuzad::py {

template <>
struct Arg<lib::Next<double>> {
    using Holder = double;
    static double convert(PyObject* o) { return from_py<double>(o); }
    static double missing() noexcept { return rt::na_float; }
    static std::string shown() { return "..."; }
    static double at(double v, std::uint64_t) noexcept { return v; }
};

template <>
struct Arg<lib::Collect<double>> {
    using Holder = std::vector<double>;
    static Holder convert(PyObject* o) { return from_py<Holder>(o); }
    static Holder missing() noexcept { return {}; }
    static std::string shown() { return "..."; }
    static double at(const Holder& v, std::uint64_t bar) noexcept { return bar < v.size() ? v[bar] : rt::na_float; }
};

template <>
struct Arg<lib::Next<rt::Bool3>> {
    using Holder = rt::Bool3;
    static rt::Bool3 convert(PyObject* o) { return o == Py_None ? rt::Bool3::Na : rt::bool3(from_py<bool>(o)); }
    static rt::Bool3 missing() noexcept { return rt::Bool3::Na; }
    static std::string shown() { return "None"; }
    static rt::Bool3 at(rt::Bool3 v, std::uint64_t) noexcept { return v; }
};

template <>
struct Arg<lib::Collect<rt::Bool3>> {
    using Holder = std::vector<rt::Bool3>;
    static Holder convert(PyObject* o) { return sequence_to_vector<rt::Bool3>(o, &Arg<lib::Next<rt::Bool3>>::convert); }
    static Holder missing() noexcept { return {}; }
    static std::string shown() { return "..."; }
    static rt::Bool3 at(const Holder& v, std::uint64_t bar) noexcept { return bar < v.size() ? v[bar] : rt::Bool3::Na; }
};

// Options: the same value on every bar, taken alike by `next` and `collect`,
// resolved once from the declaration.
template <class T, std::size_t I>
struct OptionArg {
    using O = rt::Option<T, I>;
    using Holder = typename O::Type;
    static Holder convert(PyObject* o) {
        if (o == Py_None) return O::omitted();
        if constexpr (O::D.kind == rt::ParamKind::Int) {
            return from_py<std::int64_t>(o);
        } else if constexpr (O::D.kind == rt::ParamKind::Float) {
            return from_py<double>(o);
        } else {
            return rt::bool3(from_py<bool>(o));
        }
    }
    static Holder missing() noexcept { return O::omitted(); }
    static std::string shown() { return "None"; }
    static Holder at(const Holder& v, std::uint64_t) noexcept { return v; }
};

// A float given once for all bars.
struct ValueArg {
    using Holder = double;
    static double convert(PyObject* o) { return from_py<double>(o); }
    static double missing() noexcept { return rt::na_float; }
    static std::string shown() { return "..."; }
    static double at(double v, std::uint64_t) noexcept { return v; }
};

// Parameter I of indicator T as its declared kind takes it: a series input
// as `next` or `collect` takes one, anything else alike in both.
template <template <class> class Mode, class T, std::size_t I, rt::ParamKind K = T::params[I].kind>
struct DeclaredArg : OptionArg<T, I> {};
template <template <class> class Mode, class T, std::size_t I>
struct DeclaredArg<Mode, T, I, rt::ParamKind::Series> : Arg<Mode<double>> {};
template <template <class> class Mode, class T, std::size_t I>
struct DeclaredArg<Mode, T, I, rt::ParamKind::Condition> : Arg<Mode<rt::Bool3>> {};
template <template <class> class Mode, class T, std::size_t I>
struct DeclaredArg<Mode, T, I, rt::ParamKind::Value> : ValueArg {};

template <class T, std::size_t I>
struct Arg<lib::Next<lib::Declared<T, I>>> : DeclaredArg<lib::Next, T, I> {};
template <class T, std::size_t I>
struct Arg<lib::Collect<lib::Declared<T, I>>> : DeclaredArg<lib::Collect, T, I> {};

}  // namespace vuzad::py

namespace vuzad::lib {

namespace detail {

// ---- the shape of eval ----

// The declared parameters of T, in eval's order.
template <class T, class I = std::make_index_sequence<T::params.size()>>
struct DeclaredParams;
template <class T, std::size_t... I>
struct DeclaredParams<T, std::index_sequence<I...>> {
    using List = py::TypeList<Declared<T, I>...>;
    // Whether eval receives each parameter as its declared kind hands it.
    template <class Eval>
    static constexpr bool match =
        (std::is_same_v<typename Eval::template Param<I>, rt::EvalParam<T::params[I].kind>> && ...);
    static constexpr std::array<const char*, sizeof...(I)> keywords{T::params[I].keyword...};
};

// ---- results ----

template <class R>
inline constexpr bool is_tuple_v = false;
template <class... E>
inline constexpr bool is_tuple_v<std::tuple<E...>> = true;

// An na float result is always the one quiet NaN: which NaN an operation on
// two NaNs yields follows the operand order the compiler picks, so without
// this the sign bit of an na result could differ between builds, and between
// `next` and `collect`.
inline double canonical_na(double v) noexcept { return v != v ? std::numeric_limits<double>::quiet_NaN() : v; }
template <class V>
V canonical_na(const V& v) noexcept {
    return v;
}
template <class... E>
std::tuple<E...> canonical_na(const std::tuple<E...>& t) noexcept {
    return std::apply([](const E&... e) { return std::tuple<E...>{canonical_na(e)...}; }, t);
}

// A result as a new reference, or null with the Python error set when the
// object cannot be made. No Python code runs for a scalar: floats and ints
// are not tracked by the cycle collector, and bools and None are shared;
// nor for a tuple while the cycle collector is paused (`CollectorPause`).
template <class R>
PyObject* new_result_item(const R& v) noexcept {
    return py::Convert<R>::make(canonical_na(v));
}

template <class R>
py::Ref result_to_py(const R& v) {
    return py::checked(new_result_item(v));
}

// The list `collect` returns, filled with results as they are made while
// the store is held, so making them must run no Python code: floats, ints
// and the shared constants never do, and tuples do not while the cycle
// collector is paused, which it is for the list's life when R is a tuple.
// Made with room for the expected number of results; more are appended,
// unused room is cut off at the end. After a failure nothing more is added
// and `finish` raises.
template <class R>
class ResultList {
public:
    explicit ResultList(std::size_t expected)
        : list_(py::checked(PyList_New(static_cast<Py_ssize_t>(expected)))), room_(static_cast<Py_ssize_t>(expected)) {}

    void append(const R& v) noexcept {
        if (failed_) return;
        py::Ref item = py::Ref::steal(new_result_item(v));
        if (!item) {
            failed_ = true;
        } else if (filled_ < room_) {
            PyList_SetItem(list_.get(), filled_++, item.release());
        } else if (PyList_Append(list_.get(), item.get()) < 0) {
            failed_ = true;
        } else {
            ++filled_;
        }
    }

    py::Ref finish() {
        if (failed_) throw py::ErrorAlreadySet{};
        if (filled_ < room_ && PyList_SetSlice(list_.get(), filled_, room_, nullptr) < 0) throw py::ErrorAlreadySet{};
        return std::move(list_);
    }

private:
    struct NoPause {};
    [[no_unique_address]] std::conditional_t<is_tuple_v<R>, py::CollectorPause, NoPause> pause_;
    py::Ref list_;
    Py_ssize_t room_;
    Py_ssize_t filled_ = 0;
    bool failed_ = false;
};

template <class R>
constexpr bool is_result_v = std::is_same_v<R, double> || std::is_same_v<R, std::int64_t> ||
                             std::is_same_v<R, rt::OptInt> || std::is_same_v<R, rt::Bool3>;
template <class R>
struct ResultKind {
    static constexpr bool ok = std::is_void_v<R> || is_result_v<R>;
};
template <class... E>
struct ResultKind<std::tuple<E...>> {
    static constexpr bool ok = (is_result_v<E> && ...);
};

// The number of elements of a result: none for the main script's void.
template <class R>
inline constexpr std::size_t result_count = std::is_void_v<R> ? 0 : 1;
template <class... E>
inline constexpr std::size_t result_count<std::tuple<E...>> = sizeof...(E);

// ---- blocks ----

// How parameter I of T reaches `eval_block`: a series input as the values of
// the block's bars, one per bar (`const E*`); anything else, the same on
// every bar, as eval takes it.
template <class D>
struct BlockInput;
template <class T, std::size_t I>
struct BlockInput<Declared<T, I>> {
    using A = py::Arg<Collect<Declared<T, I>>>;
    using Hold = typename A::Holder;
    using E = rt::EvalParam<T::params[I].kind>;
    static constexpr bool series =
        T::params[I].kind == rt::ParamKind::Series || T::params[I].kind == rt::ParamKind::Condition;
    using Type = std::conditional_t<series, const E*, E>;

    void set(std::size_t i, const Hold& held, std::uint64_t bar) noexcept {
        if constexpr (series) values[i] = A::at(held, bar);
    }
    Type get(const Hold& held, std::uint64_t bar) const noexcept {
        if constexpr (series) {
            return values.data();
        } else {
            return A::at(held, bar);
        }
    }

    struct None {};
    [[no_unique_address]] std::conditional_t<series, std::array<E, rt::block_bars>, None> values;
};

// Whether T evaluates a block of bars at once in collect:
// `bool eval_block(const rt::BarBlock&, R* out, inputs...)`, with an input
// per parameter (as BlockInput hands it). It either leaves every record and
// series, and writes every result out[i], exactly as eval on each bar of the
// block in turn would, and returns true; or returns false having changed
// nothing, and each bar is evaluated by eval.
template <class T, class R, class Params>
struct EvaluatesBlocks : std::false_type {};
template <class T, class R, class... D>
    requires requires(T& ind, const rt::BarBlock& bars, R* out, typename BlockInput<D>::Type... in) {
        { ind.eval_block(bars, out, in...) } -> std::same_as<bool>;
    }
struct EvaluatesBlocks<T, R, py::TypeList<D...>> : std::true_type {};

// {"alerts": [], "locals": {}}: what the main script's collect returns, its
// alert list made from the alerts it raised (none).
py::Ref script_result();

// The cursor cell of a `Ctx` argument, read under its thread check and a
// shared borrow.
CtxCell cursor_of(PyObject* ctx);

// The first index collect will evaluate is at most this many bars before the
// store's end: a capacity hint for the native result list.
std::size_t remaining_bars_hint(const CtxCell& cell);

}  // namespace detail

// The Python class of indicator T.
template <class T>
class IndicatorClass {
    using Payload = PyIndicator<T>;
    using Eval = rt::EvalOf<decltype(&T::eval)>;
    using Declared = detail::DeclaredParams<T>;
    using Params = typename Declared::List;
    using R = typename Eval::Ret;
    static constexpr std::size_t arity = Eval::arity;

    static_assert(detail::ResultKind<R>::ok,
                  "eval must return double, std::int64_t, rt::OptInt, rt::Bool3, a std::tuple of these, or void");
    static_assert(T::params.size() == arity, "params must declare every parameter of eval after the bar, in order");
    static_assert(Declared::template match<Eval>, "eval must take each parameter as its declared kind hands it");
    static_assert(T::results.size() == detail::result_count<R>, "results must name every element of the result");

public:
    static std::vector<py::Member> members() {
        return {
            py::ctor_member(new_sig(), &py::Entry<&new_sig, &new_call, 1>::construct),
            py::method_member(py::Entry<&next_sig, &next_call, arity>::def("next", 0)),
            py::method_member(py::Entry<&collect_sig, &collect_call, arity>::def("collect", 0)),
        };
    }

private:
    template <template <class> class Mode, class... P>
    static std::vector<py::Param> params(py::TypeList<P...>) {
        return py::params_of<Mode<P>...>(Declared::keywords);
    }
    // Each signature is made once, on first use, out of line: the entry
    // points that read it stay small.
    template <template <class> class Mode>
    [[gnu::noinline, gnu::cold]] static py::Signature make_sig(const char* name) {
        return py::Signature(T::name, name, params<Mode>(Params{}), true);
    }
    static const py::Signature& new_sig() {
        static const py::Signature s(T::name, "__new__", {py::Param{"ctx", ""}}, false);
        return s;
    }
    static const py::Signature& next_sig() {
        static const py::Signature s = make_sig<Next>("next");
        return s;
    }
    static const py::Signature& collect_sig() {
        static const py::Signature s = make_sig<Collect>("collect");
        return s;
    }

    static py::Ref new_call(PyObject*, PyObject* const* bound) {
        return py::make_instance<Payload>(Payload{T(detail::cursor_of(bound[0]))});
    }

    // The arguments as kind Mode holds them, in parameter order.
    template <template <class> class Mode, class... P>
    static auto convert(PyObject* const* bound, const py::Signature& sig, py::TypeList<P...>) {
        return py::convert_arguments<Mode<P>...>(bound, sig);
    }

    // One evaluation of `ind` on `bar`, each argument as kind Mode hands it
    // to that bar.
    template <template <class> class Mode, class Held, class... P>
    static R evaluate(T& ind, const rt::BarRef& bar, const Held& held, py::TypeList<P...>) {
        return [&]<std::size_t... I>(std::index_sequence<I...>) -> R {
            return ind.eval(bar, py::Arg<Mode<P>>::at(std::get<I>(held), bar.index)...);
        }(std::index_sequence_for<P...>{});
    }

    static py::Ref next_call(PyObject* self, PyObject* const* bound) {
        py::Exclusive<Payload> recv(self);
        const auto held = convert<Next>(bound, next_sig(), Params{});
        T& ind = recv.get().ind;
        // The bar is read before anything is pushed: a missing bar fails
        // there and the object stays as it was.
        return ind.sc.at_cursor([&](const rt::BarRef& bar) {
            if constexpr (std::is_void_v<R>) {
                evaluate<Next>(ind, bar, held, Params{});
                return py::Ref::borrow(Py_None);
            } else {
                return detail::result_to_py(evaluate<Next>(ind, bar, held, Params{}));
            }
        });
    }

    static py::Ref collect_call(PyObject* self, PyObject* const* bound) {
        py::Exclusive<Payload> recv(self);
        const auto held = convert<Collect>(bound, collect_sig(), Params{});
        T& ind = recv.get().ind;
        const auto run = [&](const rt::BarRef& bar) -> R { return evaluate<Collect>(ind, bar, held, Params{}); };
        // Every series grows by one element a bar: each gets room for all of
        // them the first time it fills up.
        const std::size_t remaining = detail::remaining_bars_hint(ind.sc.ctx);
        const rt::GrowthHint growth(remaining);
        // One hold of the store for the whole loop; eval reads only the bar
        // it is given.
        if constexpr (std::is_void_v<R>) {
            ctx_run_held(ind.sc.ctx, [&](const rt::BarRef& bar) {
                run(bar);
                return true;
            });
            return detail::script_result();
        } else if constexpr (detail::EvaluatesBlocks<T, R, Params>::value) {
            return collect_blocks(ind, held, remaining, Params{});
        } else {
            detail::ResultList<R> out(remaining);
            ctx_run_held(ind.sc.ctx, [&](const rt::BarRef& bar) {
                out.append(run(bar));
                return true;
            });
            return out.finish();
        }
    }

    // collect for a class that evaluates blocks: the bars are gathered as the
    // cursor steps to them, with their inputs, and a block is evaluated when
    // it is full and at the store's last bar, so while the run still holds
    // the store.
    template <class Held, class... P>
    static py::Ref collect_blocks(T& ind, const Held& held, std::size_t remaining, py::TypeList<P...>) {
        using Inputs = std::index_sequence_for<P...>;
        detail::ResultList<R> out(remaining);
        std::array<const OhlcvBar*, rt::block_bars> bars{};
        std::array<R, rt::block_bars> results{};
        std::tuple<detail::BlockInput<P>...> inputs;
        std::uint64_t first = 0;
        std::size_t size = 0;
        ctx_run_held(ind.sc.ctx, [&](const rt::BarRef& bar) {
            if (size == 0) first = bar.index;
            bars[size] = &bar.bar;
            [&]<std::size_t... I>(std::index_sequence<I...>) {
                (std::get<I>(inputs).set(size, std::get<I>(held), bar.index), ...);
            }(Inputs{});
            ++size;
            if (size < rt::block_bars && bar.index + 1 < bar.count) return true;
            const rt::BarBlock block{bars.data(), first, bar.count, size};
            const bool done = [&]<std::size_t... I>(std::index_sequence<I...>) {
                return ind.eval_block(block, results.data(), std::get<I>(inputs).get(std::get<I>(held), first)...);
            }(Inputs{});
            for (std::size_t i = 0; i < size; ++i) {
                if (!done) results[i] = evaluate<Collect>(ind, block[i], held, Params{});
                out.append(results[i]);
            }
            size = 0;
            return true;
        });
        return out.finish();
    }
};

// Registers indicator T's class in a module (one row of a registration table).
template <class T>
void add_indicator(PyObject* module) {
    py::add_class<PyIndicator<T>>(module);
}

}  // namespace vuzad::lib

template <class T>
struct vuzad::py::ClassDef<vuzad::lib::PyIndicator<T>> {
    static constexpr const char* name = T::name;
    static constexpr bool thread_bound = true;
    static constexpr std::array type_path{"roze_builder_workspace", T::name};
    static std::vector<Member> members() { return vuzad::lib::IndicatorClass<T>::members(); }
};
