#pragma once
// The bar store: an `Ohlcv` value behind a reader/writer lock, shared through
// counted `ArcOhlcv` handles, and the read interface `OhlcvReader`.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "core/ohlcv_bar.hpp"
#include "core/timeframe.hpp"

namespace vuzad {

struct Ohlcv {
    std::vector<OhlcvBar> bars;  // stored order, never re-sorted implicitly
    Timeframe timeframe;         // Unknown by default
};

// The read interface of a bar store. Every operation takes the store's lock
// shared for its own duration and returns copies.
class OhlcvReader {
public:
    virtual ~OhlcvReader() = default;
    virtual std::string debug_text() const = 0;
    virtual std::uint64_t len() const = 0;
    virtual std::optional<OhlcvBar> bar(std::uint64_t index) const = 0;
    virtual std::optional<OhlcvBar> at(std::int32_t index) const = 0;
    virtual std::vector<OhlcvBar> slice(std::uint64_t start, std::uint64_t end) const = 0;
    virtual std::vector<OhlcvBar> bars() const = 0;
    virtual std::unique_ptr<OhlcvReader> clone_box() const = 0;
    virtual std::vector<std::optional<Instant>> open_time() const = 0;
    virtual std::vector<std::optional<Instant>> close_time() const = 0;
    virtual std::vector<double> open() const = 0;
    virtual std::vector<double> high() const = 0;
    virtual std::vector<double> low() const = 0;
    virtual std::vector<double> close() const = 0;
    virtual std::vector<double> volume() const = 0;
    virtual std::optional<std::vector<std::string>> sanity_check() const = 0;
    virtual std::optional<std::uint64_t> bar_index_by_open_time_eq(Instant t) const = 0;
    virtual std::optional<std::uint64_t> bar_index_by_open_time_geq(Instant t) const = 0;
};

// A shared handle to one store. Copies share the store and its lock; every
// holder sees every edit. Usable from any thread.
class ArcOhlcv final : public OhlcvReader {
public:
    struct Store {
        mutable std::shared_mutex lock;
        Ohlcv value;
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
        return f(inner_->value);
    }

    bool same_store(const ArcOhlcv& other) const noexcept { return inner_ == other.inner_; }
    void set_timeframe(Timeframe tf) const;
    Timeframe timeframe() const;
    // Bars [start, end); start > end or end > count is a fault.
    std::vector<OhlcvBar> copy_range(std::uint64_t start, std::uint64_t end) const;

    std::string debug_text() const override;
    std::uint64_t len() const override;
    std::optional<OhlcvBar> bar(std::uint64_t index) const override;
    std::optional<OhlcvBar> at(std::int32_t index) const override;
    std::vector<OhlcvBar> slice(std::uint64_t start, std::uint64_t end) const override;
    std::vector<OhlcvBar> bars() const override;
    std::unique_ptr<OhlcvReader> clone_box() const override;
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
    explicit ArcOhlcv(std::shared_ptr<Store> inner) : inner_(std::move(inner)) {}
    std::shared_ptr<Store> inner_;
};

}  // namespace vuzad
