/*
 * Implements the shared bar store. Each `ArcOhlcv` query runs under the store's shared lock
 * through `read` and returns copies, while the atomic count lets `len` answer without a hold.
 * Column getters and open-time searches each make one pass under a single hold through local
 * helpers. `zip_ohlcv_bars` builds bars from up to seven column sources a bounded part at a time.
 * `bar_problems` turns a bar sequence into ordered problem lines for `sanity_check`.
 */
#include "market/ohlcv.hpp"

#include <algorithm>
#include <cmath>

#include "core/fault.hpp"
#include "core/memory.hpp"

namespace vuzad {

// Each default-constructed handle makes its own empty store; only copies of a handle share one.
ArcOhlcv::ArcOhlcv() : inner_(std::make_shared<Store>()) {}

ArcOhlcv ArcOhlcv::from_bars(std::vector<OhlcvBar> bars) {
    auto store = std::make_shared<Store>();
    store->value.bars = std::move(bars);
    // No other handle exists yet, so the count is set directly instead of through `write`'s
    // publishing hold.
    store->count.store(store->value.bars.size(), std::memory_order_relaxed);
    return ArcOhlcv(std::move(store));
}

void ArcOhlcv::set_timeframe(Timeframe tf) const {
    // Goes through `write`, so the count is republished when the hold ends even though only the
    // timeframe changes.
    write([&](Ohlcv& o) { o.timeframe = tf; });
}

Timeframe ArcOhlcv::timeframe() const {
    return read([](const Ohlcv& o) { return o.timeframe; });
}

std::vector<OhlcvBar> ArcOhlcv::copy_range(std::uint64_t start, std::uint64_t end, std::uint64_t step) const {
    return read([&](const Ohlcv& o) {
        // All three checks run before any copy; start 2 with end 2 passes and gives an empty
        // vector.
        if (start > end || end > o.bars.size() || step == 0) {
            fault("copy of bars " + std::to_string(start) + ".." + std::to_string(end) + " step " +
                  std::to_string(step) + " from a store of " + std::to_string(o.bars.size()) + " bars");
        }
        std::vector<OhlcvBar> out;
        // Reserves ceil((end - start) / step): start 0, end 10, step 3 gives 9 / 3 + 1 = 4.
        out.reserve(end == start ? 0 : (end - start - 1) / step + 1);
        // Trace with 0, 10, 3: pushes bars 0, 3, 6 and 9, then stops at 9 because 10 - 9 <= 3,
        // before `i += step` runs again.
        for (std::uint64_t i = start; i < end; i += step) {
            out.push_back(o.bars[i]);
            if (end - i <= step) break;  // the next index would pass `end` (or wrap)
        }
        return out;
    });
}

std::string ArcOhlcv::debug_text() const {
    return read([](const Ohlcv& o) {
        // Prints only the bar count, never the bars themselves.
        return "ArcOhlcv { inner: Ohlcv { bars: [" + std::to_string(o.bars.size()) +
               " bars], timeframe: " + o.timeframe.debug_text() + " } }";
    });
}

// Takes no lock; the acquire load pairs with the release store in `PublishCount`, so the value
// seen is one a finished edit published, though later edits may change it.
std::uint64_t ArcOhlcv::len() const { return inner_->count.load(std::memory_order_acquire); }

std::optional<OhlcvBar> ArcOhlcv::bar(std::uint64_t index) const {
    return read([&](const Ohlcv& o) -> std::optional<OhlcvBar> {
        if (index >= o.bars.size()) return std::nullopt;
        return o.bars[index];
    });
}

std::optional<CountedBar> ArcOhlcv::counted_bar(std::uint64_t index) const {
    return read([&](const Ohlcv& o) -> std::optional<CountedBar> {
        if (index >= o.bars.size()) return std::nullopt;
        // Bar, index and size come from the same hold, so the result's count is always greater
        // than its index.
        return std::optional<CountedBar>(std::in_place, o.bars[index], index, o.bars.size());
    });
}

void ArcOhlcv::visit_bars(FunctionRef<void(std::span<const OhlcvBar>)> visit) const {
    // The span points into the store and is valid only inside `visit`, since the hold ends when
    // `read` returns.
    read([&](const Ohlcv& o) { visit(o.bars); });
}

std::optional<OhlcvBar> ArcOhlcv::at(std::int32_t index) const {
    // A negative index counts from the end; one still negative after adding
    // the count is simply absent. The sum is formed in 64 bits, so stores of
    // 2^31 bars or more cannot overflow it.
    std::int64_t i = index;
    // Index -1 on 5 bars gives 4, the last bar; -6 gives -1 and is absent.
    if (i < 0) i += static_cast<std::int64_t>(len());
    if (i < 0) return std::nullopt;
    // A non-negative index past the end is left to `bar`, which returns nothing for it.
    return bar(static_cast<std::uint64_t>(i));
}

// Step 1, so `slice` has the same faults as `copy_range`.
std::vector<OhlcvBar> ArcOhlcv::slice(std::uint64_t start, std::uint64_t end) const { return copy_range(start, end); }

std::vector<OhlcvBar> ArcOhlcv::bars() const {
    // Copies the whole bar vector while the shared hold lasts.
    return read([](const Ohlcv& o) { return o.bars; });
}

// The rvalue handle's store pointer moves into the box, leaving this handle empty.
std::unique_ptr<OhlcvReader> ArcOhlcv::into_box() && { return std::make_unique<ArcOhlcv>(std::move(*this)); }

// Copies the handle, not the bars: the new box shares this store and its lock.
std::unique_ptr<OhlcvReader> ArcOhlcv::clone_box() const { return std::make_unique<ArcOhlcv>(*this); }

// The `std::any` holds a `const ArcOhlcv*`, so a query must cast to that exact pointer type.
std::any ArcOhlcv::as_any() const { return this; }

namespace {

// One field of every bar, projected under one shared hold: no copy of the
// bars themselves.
template <class F>
auto column(const ArcOhlcv& store, F&& project) {
    return store.read([&](const Ohlcv& o) {
        // The element type is what `project` returns; `front()` is only named inside `decltype`,
        // so an empty store is never read.
        std::vector<std::remove_cvref_t<decltype(project(o.bars.front()))>> out;
        out.reserve(o.bars.size());
        for (const OhlcvBar& b : o.bars) out.push_back(project(b));
        return out;
    });
}

// The index of the first bar, in stored order, that `pred` accepts; searched
// under one shared hold.
template <class P>
std::optional<std::uint64_t> first_bar_where(const ArcOhlcv& store, P&& pred) {
    return store.read([&](const Ohlcv& o) -> std::optional<std::uint64_t> {
        // Linear scan from bar 0, so an unsorted store still yields the first match in stored
        // order.
        const auto found = std::find_if(o.bars.begin(), o.bars.end(), pred);
        if (found == o.bars.end()) return std::nullopt;
        return static_cast<std::uint64_t>(found - o.bars.begin());
    });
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

std::optional<std::uint64_t> ArcOhlcv::bar_index_by_open_time_eq(Instant t) const {
    // An absent open time never equals a present `t`, so such bars are passed over.
    return first_bar_where(*this, [&](const OhlcvBar& b) { return b.open_time == t; });
}

std::optional<std::uint64_t> ArcOhlcv::bar_index_by_open_time_geq(Instant t) const {
    // Bars without an open time are skipped before the dereference.
    return first_bar_where(*this, [&](const OhlcvBar& b) { return b.open_time && *b.open_time >= t; });
}

std::optional<std::vector<std::string>> ArcOhlcv::sanity_check() const {
    // Checks a full copy of the bars, so the lock is not held while the problems are built.
    std::vector<std::string> problems = bar_problems(bars());
    // An empty list becomes absent, as the interface promises.
    if (problems.empty()) return std::nullopt;
    return problems;
}

// ---- building bars from columns ----

namespace {

// The length of a present column, checked against the common length `n`
// (taken from the first present column when none was seen yet).
template <class T>
void check_column(const std::optional<ColumnParts<T>>& column, const char* name, std::optional<std::size_t>& n) {
    // An absent column neither sets nor checks the common length.
    if (!column) return;
    if (!n) n = column->size;
    // The first present column fixes n; with open of 10 and high of 9 elements, the fault names
    // high.
    if (column->size != *n) {
        fault(std::string("assertion failed: ") + name + ".is_none() || " + name + ".as_ref().unwrap().len() == len");
    }
}

// The room a column's parts are read into; an absent column's room holds
// its absent value throughout, and is what each of its parts points at.
template <class T>
class PartRoom {
public:
    PartRoom(const std::optional<ColumnParts<T>>& column, std::size_t part, T absent)
        : column_(column), room_(part, absent) {}
    const T* read(std::size_t from, std::size_t n) {
        // A present column may point into its own storage or fill `room_`; an absent one always
        // points at `room_`, which keeps its absent value because nothing writes into it.
        return column_ ? column_->read(from, n, room_.data()) : room_.data();
    }

private:
    // Held by reference, so the room must not outlive the optional column it was built from.
    const std::optional<ColumnParts<T>>& column_;
    std::vector<T> room_;
};

}  // namespace

std::vector<OhlcvBar> zip_ohlcv_bars(const std::optional<TimeParts>& open_time,
                                     const std::optional<TimeParts>& close_time, const std::optional<PriceParts>& open,
                                     const std::optional<PriceParts>& high, const std::optional<PriceParts>& low,
                                     const std::optional<PriceParts>& close, const std::optional<PriceParts>& volume,
                                     std::size_t part) {
    std::optional<std::size_t> len;
    check_column(open_time, "open_time", len);
    check_column(close_time, "close_time", len);
    check_column(open, "open", len);
    check_column(high, "high", len);
    check_column(low, "low", len);
    check_column(close, "close", len);
    check_column(volume, "volume", len);
    // With no present column, n is 0 and the result is empty.
    const std::size_t n = len.value_or(0);
    // Clamped to [1, n], or 1 when n is 0: a zero part becomes 1 so the loop advances, and a part
    // above n shrinks each room to n.
    part = std::max<std::size_t>(std::min(part, n), 1);
    PartRoom<std::optional<Instant>> open_times(open_time, part, std::nullopt),
        close_times(close_time, part, std::nullopt);
    PartRoom<double> opens(open, part, nan_value), highs(high, part, nan_value), lows(low, part, nan_value),
        closes(close, part, nan_value), volumes(volume, part, nan_value);
    std::vector<OhlcvBar> bars;
    bars.reserve(n);
    // Called after `reserve(n)`, so the pointer names the buffer that every later `push_back`
    // fills without reallocating.
    advise_huge_pages(bars.data(), n * sizeof(OhlcvBar));
    // With n = 10 and part 4, each column is read for parts of 4, 4 and 2 bars, and each part's
    // bars are appended before the next part is read.
    for (std::size_t from = 0; from < n; from += part) {
        const std::size_t k = std::min(part, n - from);
        const std::optional<Instant>* ot = open_times.read(from, k);
        const std::optional<Instant>* ct = close_times.read(from, k);
        const double* o = opens.read(from, k);
        const double* h = highs.read(from, k);
        const double* l = lows.read(from, k);
        const double* c = closes.read(from, k);
        const double* v = volumes.read(from, k);
        // Each part's pointers are used before the next `read`, which may refill the same room.
        for (std::size_t i = 0; i < k; ++i) bars.push_back(OhlcvBar{ot[i], ct[i], o[i], h[i], l[i], c[i], v[i]});
    }
    return bars;
}

// ---- the sanity check ----

namespace {

// In these comparisons an absent instant is earlier than every present one
// and equal to another absent one, which is how std::optional orders.
void collect_bar_issues(const OhlcvBar& bar, const OhlcvBar* prev, bool volume_matters,
                        std::vector<const char*>& issues) {
    // An absent close time is `<=` any value, so a bar without one is always reported here.
    if (bar.close_time <= bar.open_time) issues.push_back("close_time <= open_time");
    if (prev != nullptr) {
        // Each comparison with the previous bar is made on its own, so one out-of-order bar can
        // add up to three issues.
        if (bar.open_time < prev->close_time) issues.push_back("open_time < prev_bar.close_time");
        if (bar.close_time <= prev->close_time) issues.push_back("close_time <= prev_bar.close_time");
        if (bar.open_time <= prev->open_time) issues.push_back("open_time <= prev_bar.open_time");
    }
    if (std::isnan(bar.open)) issues.push_back("open is NaN");
    if (std::isnan(bar.high)) issues.push_back("high is NaN");
    if (std::isnan(bar.low)) issues.push_back("low is NaN");
    if (std::isnan(bar.close)) issues.push_back("close is NaN");
    // A store without any volume is reported once, not on every bar.
    if (volume_matters && std::isnan(bar.volume)) issues.push_back("volume is NaN");
}

}  // namespace

std::vector<std::string> bar_problems(const std::vector<OhlcvBar>& bars) {
    std::vector<std::string> problems;
    // An empty sequence also gets the all-NaN volume line, because `any_of` over no bars is false.
    if (bars.empty()) problems.emplace_back("ohlcv is empty");
    const bool has_volume =
        std::any_of(bars.begin(), bars.end(), [](const OhlcvBar& b) { return !std::isnan(b.volume); });
    if (!has_volume) problems.emplace_back("ohlcv volume is all NaN");
    std::vector<const char*> issues;
    // Issues are gathered per bar and joined, so each bar adds at most one problem line.
    for (std::size_t i = 0; i < bars.size(); ++i) {
        issues.clear();
        collect_bar_issues(bars[i], i > 0 ? &bars[i - 1] : nullptr, has_volume, issues);
        if (issues.empty()) continue;
        // A line has the form `bar[index | open time | close time]: ` followed by the issues,
        // separated by commas.
        std::string line = "bar[" + std::to_string(i) + " | " + optional_instant_debug_text(bars[i].open_time) + " | " +
                           optional_instant_debug_text(bars[i].close_time) + "]: ";
        for (std::size_t k = 0; k < issues.size(); ++k) {
            if (k > 0) line += ", ";
            line += issues[k];
        }
        problems.push_back(std::move(line));
    }
    return problems;
}

}  // namespace vuzad
