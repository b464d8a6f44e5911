#include "runtime/ctx.hpp"

#include <string>

namespace vuzad::rt {

CountedBar read_bar(const CtxCell& cell) {
    // The cursor is read as it stands: before its first step the index is 0,
    // so bar 0 is evaluated.
    const auto cursor = cell.read();
    std::optional<CountedBar> ref = cursor->reader->counted_bar(cursor->bar_index);
    if (!ref) {
        fault("ScriptCtx::advance_bar: no bar at the cursor's index " + std::to_string(cursor->bar_index) +
              " (the store holds " + std::to_string(cursor->reader->len()) + ")");
    }
    return *ref;
}

}  // namespace vuzad::rt
