#include "runtime/ctx.hpp"

#include <initializer_list>
#include <string>

namespace vuzad::rt {

namespace {

// Script time: epoch milliseconds rounded down, also before 1970; na without
// an instant.
OptInt script_millis(const std::optional<Instant>& t) {
    if (!t) return std::nullopt;
    return to_epoch_millis(*t);
}

}  // namespace

BarRef ScriptCtx::read_bar() const {
    // The cursor is read as it stands: before its first step the index is 0,
    // so bar 0 is evaluated.
    const auto cursor = ctx.read();
    std::optional<BarRef> ref = cursor->reader->counted_bar(cursor->bar_index);
    if (!ref) {
        fault("ScriptCtx::advance_bar: no bar at the cursor's index " + std::to_string(cursor->bar_index) +
              " (the store holds " + std::to_string(cursor->reader->len()) + ")");
    }
    return *ref;
}

void ScriptCtx::advance_bar(const BarRef& ref) {
    const OhlcvBar& b = ref.bar;
    open.push(b.open);
    high.push(b.high);
    low.push(b.low);
    close.push(b.close);
    volume.push(b.volume);
    // The parentheses fix the order of the sums; results are bit-exact.
    hl2.push((b.high + b.low) * 0.5);
    hlc3.push(((b.high + b.low) + b.close) / 3.0);
    hlcc4.push((((b.high + b.low) + b.close) + b.close) * 0.25);
    ohlc4.push((((b.open + b.high) + b.low) + b.close) * 0.25);
    bar_index.push(static_cast<std::int64_t>(ref.index));
    last_bar_index.push(ref.count == 0 ? 0 : static_cast<std::int64_t>(ref.count - 1));
    time.push(script_millis(b.open_time));
    time_close.push(script_millis(b.close_time));
}

void ScriptCtx::reserve_bars(std::size_t bars) {
    for (FloatSeries* s : {&open, &high, &low, &close, &volume, &hl2, &hlc3, &hlcc4, &ohlc4}) s->reserve_more(bars);
    for (IntSeries* s : {&bar_index, &last_bar_index, &time, &time_close}) s->reserve_more(bars);
}

}  // namespace vuzad::rt
