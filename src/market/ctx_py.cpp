#include "market/ctx_py.hpp"

#include <string>

#include "py/members.hpp"
#include "py/slots.hpp"

namespace vuzad {

PyCtx PyCtx::create(std::optional<PyOhlcv> ohlcv, std::optional<PySym> sym) {
    // The store given is shared, not copied; without one the cursor owns a
    // new empty store that `Ctx.ohlcv` hands out.
    ArcOhlcv store = ohlcv ? std::move(ohlcv->store) : ArcOhlcv();
    CtxCell cell = ctx_new(store, sym ? std::move(sym->value) : Sym{});
    return PyCtx{std::move(cell), std::move(store)};
}

PyCtx PyCtx::copy() const { return PyCtx{ctx_copy(ctx), ohlcv}; }

void PyCtx::reset() const {
    const auto c = ctx.write();
    c->bar_index = 0;
    c->is_initialized = false;
}

PyOhlcvBar PyCtx::bar() const {
    // Bar 0 before the first step as after it: position, not initialisation,
    // decides which bar is current.
    const auto c = ctx.read();
    std::optional<OhlcvBar> b = c->reader->bar(c->bar_index);
    if (!b) {
        fault("Ctx.bar: the store has no bar at index " + std::to_string(c->bar_index) + " (it holds " +
              std::to_string(c->reader->len()) + " bars)");
    }
    return PyOhlcvBar{*b};
}

}  // namespace vuzad

namespace vuzad::py {

std::vector<Member> ClassDef<PyCtx>::members() {
    using T = PyCtx;
    return {
        ctor<T, &T::create, "ohlcv", "sym">(),
        method<T, "copy", &T::copy>(),
        method<T, "reset", &T::reset>(),
        method<T, "next", &T::next>(),
        method<T, "skip", &T::skip, "skip">(),
        method<T, "ref", &T::ref>(),
        property<T, "bar_index", &T::bar_index>(),
        property<T, "bar", &T::bar>(),
        property<T, "is_initialized", &T::is_initialized>(),
        property<T, "sym", &T::sym>(),
        property<T, "ohlcv", &T::store>(),
        slot_len<T, &T::len>(),
        slot_iter_self<T>(),
        slot_next<T, &T::step>(),
    };
}

}  // namespace vuzad::py
