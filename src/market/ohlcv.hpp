#pragma once
// The bar store: an `Ohlcv` value behind a reader/writer lock, shared through
// counted `ArcOhlcv` handles, and the read interface `OhlcvReader`.
#include <any>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <vector>

#include "core/function_ref.hpp"
#include "market/ohlcv_bar.hpp"
#include "market/timeframe.hpp"

namespace vuzad {

struct Ohlcv {
    std::vector<OhlcvBar> bars;  // stored order, never re-sorted implicitly
    Timeframe timeframe;         // Unknown by default
};

// A copy of bar `index` of a store that held `count` bars when it was read.
struct CountedBar {
    OhlcvBar bar;
    std::uint64_t index;
    std::uint64_t count;
};

// Bar `index` of a store that holds `count` bars, seen in place: valid only
// while the hold of the store's lock under which it was handed out lasts.
struct HeldBar {
    const OhlcvBar& bar;
    std::uint64_t index;
    std::uint64_t count;
};

using TimeColumn = std::vector<std::optional<Instant>>;
using PriceColumn = std::vector<double>;

// The read interface of a bar store. Every operation takes the store's lock
// shared for its own duration and returns copies; `len` reads the count that
// every edit publishes before its hold ends, without taking the lock. The dict form of the
// columns needs the interpreter and so lives with the Python face
// (`ohlcv_to_dict`), not here.
class OhlcvReader {
public:
    virtual ~OhlcvReader() = default;
    virtual std::string debug_text() const = 0;
    virtual std::uint64_t len() const = 0;
    virtual std::optional<OhlcvBar> bar(std::uint64_t index) const = 0;
    // A negative index counts from the end; absent when still out of range.
    virtual std::optional<OhlcvBar> at(std::int32_t index) const = 0;
    // Bars [start, end); start > end or end > count is a fault.
    virtual std::vector<OhlcvBar> slice(std::uint64_t start, std::uint64_t end) const = 0;
    virtual std::vector<OhlcvBar> bars() const = 0;
    // The handle itself, moved into a box of its own.
    virtual std::unique_ptr<OhlcvReader> into_box() && = 0;
    // A new reader on the same store.
    virtual std::unique_ptr<OhlcvReader> clone_box() const = 0;
    // A pointer to the concrete reader, for a dynamic type query.
    virtual std::any as_any() const = 0;
    virtual std::vector<std::optional<Instant>> open_time() const = 0;
    virtual std::vector<std::optional<Instant>> close_time() const = 0;
    virtual std::vector<double> open() const = 0;
    virtual std::vector<double> high() const = 0;
    virtual std::vector<double> low() const = 0;
    virtual std::vector<double> close() const = 0;
    virtual std::vector<double> volume() const = 0;
    // The problem lines of the store; absent when nothing was found.
    virtual std::optional<std::vector<std::string>> sanity_check() const = 0;
    // The first bar, in stored order, whose open time is equal to / not
    // earlier than `t`; bars without an open time never match.
    virtual std::optional<std::uint64_t> bar_index_by_open_time_eq(Instant t) const = 0;
    virtual std::optional<std::uint64_t> bar_index_by_open_time_geq(Instant t) const = 0;
    // Beyond the interface's listed operations, for the hot path: bar `index`
    // with the bar count, both under one hold; absent when the store has no
    // bar there. A cursor step and the evaluation that reads its bar need
    // both once per bar.
    virtual std::optional<CountedBar> counted_bar(std::uint64_t index) const = 0;
    // Runs `visit` on the stored bars under one shared hold, for a native loop
    // over many bars that must see no edit between two of them. `visit` must
    // not reach the store again: a second hold on one thread is not allowed.
    virtual void visit_bars(FunctionRef<void(std::span<const OhlcvBar>)> visit) const = 0;
};

// A shared handle to one store. Copies share the store and its lock; every
// holder sees every edit. Usable from any thread.
class ArcOhlcv final : public OhlcvReader {
public:
    struct Store {
        mutable std::shared_mutex lock;
        Ohlcv value;
        // `value.bars.size()` as the last edit left it. A cursor step needs
        // only the count, and reading it costs one load instead of a hold.
        std::atomic<std::uint64_t> count{0};
    };

    ArcOhlcv();  // a new empty store
    static ArcOhlcv from_bars(std::vector<OhlcvBar> bars);

    // Runs `f(const Ohlcv&)` under a shared hold, `f(Ohlcv&)` under an exclusive one.
    template <class F>
    decltype(auto) read(F&& f) const {
        std::shared_lock hold(inner_->lock);
        return f(static_cast<const Ohlcv&>(inner_->value));
    }
    template <class F>
    decltype(auto) write(F&& f) const {
        std::unique_lock hold(inner_->lock);
        // Declared after the hold, so destroyed before it: the count is
        // published while the edit is still exclusive, on every way out.
        const PublishCount publish{*inner_};
        return f(inner_->value);
    }

    bool same_store(const ArcOhlcv& other) const noexcept { return inner_ == other.inner_; }
    void set_timeframe(Timeframe tf) const;
    Timeframe timeframe() const;
    // Every step-th bar of [start, end) under one shared hold; start > end,
    // end > count or a zero step is a fault.
    std::vector<OhlcvBar> copy_range(std::uint64_t start, std::uint64_t end, std::uint64_t step = 1) const;

    std::string debug_text() const override;
    std::uint64_t len() const override;
    std::optional<OhlcvBar> bar(std::uint64_t index) const override;
    std::optional<CountedBar> counted_bar(std::uint64_t index) const override;
    void visit_bars(FunctionRef<void(std::span<const OhlcvBar>)> visit) const override;
    std::optional<OhlcvBar> at(std::int32_t index) const override;
    std::vector<OhlcvBar> slice(std::uint64_t start, std::uint64_t end) const override;
    std::vector<OhlcvBar> bars() const override;
    std::unique_ptr<OhlcvReader> into_box() && override;
    std::unique_ptr<OhlcvReader> clone_box() const override;
    std::any as_any() const override;
    std::vector<std::optional<Instant>> open_time() const override;
    std::vector<std::optional<Instant>> close_time() const override;
    std::vector<double> open() const override;
    std::vector<double> high() const override;
    std::vector<double> low() const override;
    std::vector<double> close() const override;
    std::vector<double> volume() const override;
    std::optional<std::vector<std::string>> sanity_check() const override;
    std::optional<std::uint64_t> bar_index_by_open_time_eq(Instant t) const override;
    std::optional<std::uint64_t> bar_index_by_open_time_geq(Instant t) const override;

private:
    class PublishCount {
    public:
        explicit PublishCount(Store& s) noexcept : store_(s) {}
        PublishCount(const PublishCount&) = delete;
        PublishCount& operator=(const PublishCount&) = delete;
        ~PublishCount() { store_.count.store(store_.value.bars.size(), std::memory_order_release); }

    private:
        Store& store_;
    };

    explicit ArcOhlcv(std::shared_ptr<Store> inner) : inner_(std::move(inner)) {}
    std::shared_ptr<Store> inner_;
};

// A column handed out a part at a time: `size` elements, and `read(from, n,
// room)`, which gives elements [from, from + n) either in its own storage or
// copied into `room` (space for n), and points at them. A load fills the
// bars from parts of each column in turn, so that a column read in one pass
// is never held whole beside the bars. Made for one call, as the reference
// to its reader is.
template <class T>
struct ColumnParts {
    std::size_t size;
    FunctionRef<const T*(std::size_t from, std::size_t n, T* room)> read;
};

using TimeParts = ColumnParts<std::optional<Instant>>;
using PriceParts = ColumnParts<double>;

// Bars from seven optional columns, `part` bars at a time. The length is
// that of the first present column (none: no bars); every other present
// column must have that length, else a fault names the first that differs.
// An absent price column gives NaN, an absent time column no instant.
std::vector<OhlcvBar> zip_ohlcv_bars(const std::optional<TimeParts>& open_time,
                                     const std::optional<TimeParts>& close_time, const std::optional<PriceParts>& open,
                                     const std::optional<PriceParts>& high, const std::optional<PriceParts>& low,
                                     const std::optional<PriceParts>& close, const std::optional<PriceParts>& volume,
                                     std::size_t part);

// The problem lines of a sequence of bars, in the order they are reported;
// empty when nothing was found.
std::vector<std::string> bar_problems(const std::vector<OhlcvBar>& bars);

}  // namespace vuzad
