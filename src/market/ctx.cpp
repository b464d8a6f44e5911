#include "market/ctx.hpp"

#include <algorithm>
#include <limits>

namespace vuzad {

namespace {

// `from + n`, or the largest index when the sum passes it: a jump that far
// means "the last bar", never a wrapped-around early one.
std::uint64_t saturating_add(std::uint64_t from, std::uint64_t n) {
    const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - from;
    return n > room ? std::numeric_limits<std::uint64_t>::max() : from + n;
}

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Spelled out: not every compiler deduces an aggregate's arguments itself.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

std::optional<CountedBar> ctx_next_bar(const CtxCell& cell) {
    const auto read = [](const OhlcvReader& reader, std::uint64_t candidate) { return reader.counted_bar(candidate); };
    return detail::ctx_step(cell, read);
}

void ctx_skip(const CtxCell& cell, const CtxSkip& skip) {
    auto ctx = cell.write();
    const std::uint64_t count = ctx->reader->len();
    // An empty store has no last bar: the cursor goes to 0, where reading the
    // bar is the empty-store fault and a fresh cursor still starts at bar 0.
    if (count == 0) {
        ctx->bar_index = 0;
        return;
    }
    const std::uint64_t last = count - 1;
    const OhlcvReader& reader = *ctx->reader;
    const std::uint64_t target = std::visit(
        Overloaded{
            [&](const CtxSkip::End&) { return last; },
            [&](const CtxSkip::Bars& s) { return saturating_add(ctx->bar_index, s.count); },
            [&](const CtxSkip::BarIndex& s) { return s.index; },
            [&](const CtxSkip::OpenTimeEq& s) { return reader.bar_index_by_open_time_eq(s.time).value_or(last); },
            [&](const CtxSkip::OpenTimeGeq& s) { return reader.bar_index_by_open_time_geq(s.time).value_or(last); },
        },
        skip.target);
    // `is_initialized` is left as it is: a jump positions the cursor but does
    // not count as a step.
    ctx->bar_index = std::min(last, target);
}

CtxCell ctx_new(const ArcOhlcv& store, Sym sym) {
    return CtxCell::make(Ctx{std::move(sym), store.clone_box(), 0, false});
}

CtxCell ctx_copy(const CtxCell& cell) {
    const auto c = cell.read();
    return CtxCell::make(Ctx{c->sym.clone(), c->reader->clone_box(), c->bar_index, c->is_initialized});
}

}  // namespace vuzad
