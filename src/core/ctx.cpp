/*
 * Creates bar cursors and steps them, checking the store's current bar count and advancing within
 * one exclusive borrow of the cursor cell.
 */
#include "core/ctx.hpp"

namespace vuzad {

std::optional<std::uint64_t> ctx_next(const CtxCell& cell) {
    auto ctx = cell.write();
    const std::uint64_t candidate = ctx->is_initialized ? ctx->bar_index + 1 : 0;
    if (candidate >= ctx->reader->len()) return std::nullopt;
    ctx->bar_index = candidate;
    ctx->is_initialized = true;
    return candidate;
}

CtxCell ctx_new(const ArcOhlcv& store, Sym sym) {
    return CtxCell::make(Ctx{std::move(sym), store.clone_box(), 0, false});
}

}  // namespace vuzad
