/*
 * Out-of-line members of the shared bar-store handle: each reader wraps its work in `read`, which
 * holds the store's lock shared for that call only, and the one setter goes through `write` under
 * an exclusive hold. Results are always copies, so nothing returned stays tied to the lock.
 * Methods that make several calls, such as `at` and the column getters built on `column`, take one
 * hold per call, so a writer can act between those holds.
 */
#include "core/ohlcv.hpp"

#include "core/fault.hpp"

namespace vuzad {

ArcOhlcv::ArcOhlcv() : inner_(std::make_shared<Store>()) {}

// The bars go into a store no other handle can see yet, so they are moved in without taking the
// lock.
ArcOhlcv ArcOhlcv::from_bars(std::vector<OhlcvBar> bars) {
    auto store = std::make_shared<Store>();
    store->value.bars = std::move(bars);
    return ArcOhlcv(std::move(store));
}

// Declared const because the handle is not changed, only the shared store; every copy of this
// handle sees the new timeframe.
void ArcOhlcv::set_timeframe(Timeframe tf) const {
    write([&](Ohlcv& o) { o.timeframe = tf; });
}

Timeframe ArcOhlcv::timeframe() const {
    return read([](const Ohlcv& o) { return o.timeframe; });
}

// The bounds check and the copy run under the same shared hold, so they see the same count: with
// 10 bars, 3..10 yields 7 bars and 3..11 faults.
std::vector<OhlcvBar> ArcOhlcv::copy_range(std::uint64_t start, std::uint64_t end) const {
    return read([&](const Ohlcv& o) {
        if (start > end || end > o.bars.size()) {
            fault("bar range " + std::to_string(start) + ".." + std::to_string(end) + " is outside a store of " +
                  std::to_string(o.bars.size()) + " bars");
        }
        return std::vector<OhlcvBar>(o.bars.begin() + static_cast<std::ptrdiff_t>(start),
                                     o.bars.begin() + static_cast<std::ptrdiff_t>(end));
    });
}

// Reports only the bar count, never the bars, so the text stays short for large stores.
std::string ArcOhlcv::debug_text() const {
    return read([](const Ohlcv& o) {
        return "ArcOhlcv { inner: Ohlcv { bars: [" + std::to_string(o.bars.size()) + " bars], timeframe: " +
               o.timeframe.debug_text() + " } }";
    });
}

std::uint64_t ArcOhlcv::len() const {
    return read([](const Ohlcv& o) { return static_cast<std::uint64_t>(o.bars.size()); });
}

// Out of range gives an empty result rather than a fault, unlike `copy_range`.
std::optional<OhlcvBar> ArcOhlcv::bar(std::uint64_t index) const {
    return read([&](const Ohlcv& o) -> std::optional<OhlcvBar> {
        if (index >= o.bars.size()) return std::nullopt;
        return o.bars[index];
    });
}

// Copies the handle, not the bars, so the clone shares this store and its lock.
std::unique_ptr<OhlcvReader> ArcOhlcv::clone_box() const { return std::make_unique<ArcOhlcv>(*this); }

std::vector<OhlcvBar> ArcOhlcv::bars() const {
    return read([](const Ohlcv& o) { return o.bars; });
}

std::vector<OhlcvBar> ArcOhlcv::slice(std::uint64_t start, std::uint64_t end) const { return copy_range(start, end); }

}  // namespace vuzad

namespace vuzad {

// With 5 bars, -1 becomes 4 and -6 becomes -1, which is absent. `len` and `bar` take separate
// holds, so a shrink in between also gives an empty result.
std::optional<OhlcvBar> ArcOhlcv::at(std::int32_t index) const {
    // A negative index counts from the end; one still negative after adding
    // the count is simply absent. The sum is formed in 64 bits, so stores of
    // 2^31 bars or more cannot overflow it.
    std::int64_t i = index;
    if (i < 0) i += static_cast<std::int64_t>(len());
    if (i < 0) return std::nullopt;
    return bar(static_cast<std::uint64_t>(i));
}

namespace {

template <class F>
auto column(const ArcOhlcv& store, F&& project) {
    // One copy of the bars under one shared hold, then the projection.
    const std::vector<OhlcvBar> bars = store.bars();
    // `decltype` does not evaluate `project(bars.front())`, so an empty store is fine and gives an
    // empty column.
    std::vector<std::remove_cvref_t<decltype(project(bars.front()))>> out;
    out.reserve(bars.size());
    for (const OhlcvBar& b : bars) out.push_back(project(b));
    return out;
}

}  // namespace

std::vector<std::optional<Instant>> ArcOhlcv::open_time() const {
    return column(*this, [](const OhlcvBar& b) { return b.open_time; });
}
std::vector<std::optional<Instant>> ArcOhlcv::close_time() const {
    return column(*this, [](const OhlcvBar& b) { return b.close_time; });
}
std::vector<double> ArcOhlcv::open() const {
    return column(*this, [](const OhlcvBar& b) { return b.open; });
}
std::vector<double> ArcOhlcv::high() const {
    return column(*this, [](const OhlcvBar& b) { return b.high; });
}
std::vector<double> ArcOhlcv::low() const {
    return column(*this, [](const OhlcvBar& b) { return b.low; });
}
std::vector<double> ArcOhlcv::close() const {
    return column(*this, [](const OhlcvBar& b) { return b.close; });
}
std::vector<double> ArcOhlcv::volume() const {
    return column(*this, [](const OhlcvBar& b) { return b.volume; });
}

// Scans a copy in stored order and returns the first match; a bar with no open time never equals
// `t`.
std::optional<std::uint64_t> ArcOhlcv::bar_index_by_open_time_eq(Instant t) const {
    const std::vector<OhlcvBar> all = bars();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].open_time == t) return i;
    }
    return std::nullopt;
}

// The first bar in stored order whose open time is at least `t`; bars without an open time are
// skipped. Since bars are never re-sorted, this is the smallest such time only when the store is
// in time order.
std::optional<std::uint64_t> ArcOhlcv::bar_index_by_open_time_geq(Instant t) const {
    const std::vector<OhlcvBar> all = bars();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].open_time && *all[i].open_time >= t) return i;
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> ArcOhlcv::sanity_check() const {
    fault("the sanity check is not available yet");
}

}  // namespace vuzad
