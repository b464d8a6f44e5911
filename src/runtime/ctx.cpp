#include "runtime/ctx.hpp"

#include <string>

namespace vuzad::rt {

namespace {

[[noreturn, gnu::cold]] void no_bar_at(std::uint64_t index, std::uint64_t count) {
    fault("ScriptCtx::advance_bar: no bar at the cursor's index " + std::to_string(index) + " (the store holds " +
          std::to_string(count) + ")");
}

}  // namespace

CountedBar read_bar(const CtxCell& cell) {
    // The cursor is read as it stands: before its first step the index is 0,
    // so bar 0 is evaluated.
    const auto cursor = cell.read();
    std::optional<CountedBar> ref = cursor->reader->counted_bar(cursor->bar_index);
    if (!ref) no_bar_at(cursor->bar_index, cursor->reader->len());
    return *ref;
}

BarPosition read_position(const CtxCell& cell) {
    const auto cursor = cell.read();
    const std::uint64_t count = cursor->reader->len();
    if (cursor->bar_index >= count) no_bar_at(cursor->bar_index, count);
    return BarPosition{cursor->bar_index, count};
}

}  // namespace vuzad::rt
