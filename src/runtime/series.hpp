#pragma once
// The history of one script value: one element per evaluation, oldest first,
// never shortened.
//
// Element kinds: double (NaN is na), OptInt (an optional signed 64-bit
// integer), Bool3 (false, true or na). Growth is amortised constant time: the
// capacity doubles when full, starting at four elements, unless a run of known
// length has announced how many more evaluations are coming (`GrowthHint`).
//
// A value read only at fixed offsets keeps only that many elements
// (`Recent`): no later read can reach further back.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "core/fault.hpp"

namespace vuzad::rt {

// A script bool: false, true or na.
enum class Bool3 : std::uint8_t { False = 0, True = 1, Na = 2 };

constexpr Bool3 bool3(bool b) noexcept { return b ? Bool3::True : Bool3::False; }

using OptInt = std::optional<std::int64_t>;

inline constexpr double na_float = std::numeric_limits<double>::quiet_NaN();

// nz(v): the value, or 0.0 when it is na.
constexpr double nz(double v) noexcept { return v != v ? 0.0 : v; }

// Script minimum and maximum: na when either side is na, never the other side.
constexpr double na_min(double a, double b) noexcept {
    if (a != a || b != b) return na_float;
    return a <= b ? a : b;
}
constexpr double na_max(double a, double b) noexcept {
    if (a != a || b != b) return na_float;
    return a >= b ? a : b;
}

// A script int entering float arithmetic: exact conversion rounded to
// nearest; na becomes NaN.
constexpr double to_float(OptInt v) noexcept { return v ? static_cast<double>(*v) : na_float; }

namespace detail {

// Evaluations still to come in the run of known length on this thread (0:
// none announced). Read only when a buffer is full.
inline thread_local std::size_t evaluations_ahead = 0;

// Growable storage of trivially copyable elements, one element per
// `Evaluations` evaluations (a word of presence bits holds 64). The capacity doubles when
// full, starting at four elements, so an evaluation never pays for the
// history; growth goes through realloc, which can extend a large block in
// place instead of copying it. Running out of memory is an internal fault.
template <class V, std::size_t Evaluations = 1>
class Buffer {
    static_assert(std::is_trivially_copyable_v<V>);

public:
    Buffer() noexcept = default;
    Buffer(const Buffer& o) : Buffer() {
        if (o.size_ == 0) return;
        reallocate(o.cap_);
        std::memcpy(data_, o.data_, o.size_ * sizeof(V));
        size_ = o.size_;
    }
    Buffer(Buffer&& o) noexcept
        : data_(std::exchange(o.data_, nullptr)), size_(std::exchange(o.size_, 0)), cap_(std::exchange(o.cap_, 0)) {}
    Buffer& operator=(Buffer o) noexcept {
        std::swap(data_, o.data_);
        std::swap(size_, o.size_);
        std::swap(cap_, o.cap_);
        return *this;
    }
    ~Buffer() { std::free(data_); }

    void push_back(V v) {
        if (size_ == cap_) grow();
        data_[size_++] = v;
    }
    // Room for `extra` more elements, so that a loop of known length appends
    // without growing; repeated calls still grow geometrically.
    void reserve_more(std::size_t extra) {
        if (extra <= cap_ - size_) return;
        if (extra > max_size - size_) fault("Series: history too long");
        reallocate(grown_capacity(size_ + extra));
    }
    V& back() noexcept { return data_[size_ - 1]; }
    const V& back() const noexcept { return data_[size_ - 1]; }
    V& operator[](std::size_t i) noexcept { return data_[i]; }
    const V& operator[](std::size_t i) const noexcept { return data_[i]; }
    const V* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    std::size_t capacity() const noexcept { return cap_; }

private:
    // The most elements whose bytes a size_t can count.
    static constexpr std::size_t max_size = std::numeric_limits<std::size_t>::max() / sizeof(V);

    // The capacity for `need` (at most max_size) elements: room for every
    // evaluation of an announced run at once, else double the current one.
    std::size_t grown_capacity(std::size_t need) const noexcept {
        const std::size_t ahead = evaluations_ahead / Evaluations + (evaluations_ahead % Evaluations != 0 ? 1 : 0);
        if (ahead != 0 && ahead <= max_size - size_ && size_ + ahead >= need) return size_ + ahead;
        const std::size_t doubled = cap_ == 0 ? 4 : (cap_ > max_size / 2 ? max_size : cap_ * 2);
        return std::max(need, doubled);
    }
    [[gnu::noinline]] void grow() {
        if (size_ == max_size) fault("Series: history too long");
        reallocate(grown_capacity(size_ + 1));
    }
    void reallocate(std::size_t cap) {
        void* p = std::realloc(data_, cap * sizeof(V));
        if (p == nullptr) fault("Series: out of memory while growing the history");
        data_ = static_cast<V*>(p);
        cap_ = cap;
    }

    V* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t cap_ = 0;
};

// The element `k` evaluations back sits at `size - 1 - k`; none when k is
// negative or reaches past the history.
constexpr bool offset_in_range(std::int64_t k, std::size_t size) noexcept {
    return k >= 0 && static_cast<std::uint64_t>(k) < size;
}

template <class E>
struct NaOf;
template <>
struct NaOf<double> {
    static constexpr double value = na_float;
};
template <>
struct NaOf<Bool3> {
    static constexpr Bool3 value = Bool3::Na;
};
template <>
struct NaOf<OptInt> {
    static constexpr OptInt value = std::nullopt;
};

}  // namespace detail

// The last elements of a series, read in place: w[k] is the element k
// evaluations back, for 0 ≤ k < size() (offsets are signed, as everywhere in
// the script). The bound is checked once, where the window is taken; the
// window is valid until the series next grows.
template <class E>
class Window {
public:
    Window() noexcept = default;
    Window(const E* newest, std::int64_t size) noexcept : newest_(newest), size_(size) {}

    E operator[](std::int64_t k) const noexcept { return *(newest_ - k); }
    std::int64_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    // The newest element in place, for code that reads the window's
    // elements as consecutive memory (the oldest is size() − 1 before it).
    const E* newest() const noexcept { return newest_; }

private:
    const E* newest_ = nullptr;
    std::int64_t size_ = 0;
};

// A series of elements stored one per slot (floats, script bools).
template <class E>
class Series {
public:
    // Appends a copy of the last element; nothing on an empty series.
    void carry_forward() {
        if (!items_.empty()) items_.push_back(items_.back());
    }
    // Replaces the last element; on an empty series appends it.
    void set(E v) {
        if (items_.empty()) {
            items_.push_back(v);
        } else {
            items_.back() = v;
        }
    }
    // Carry forward, then set, in one append: the assignment of an input (or
    // a bar value) once per evaluation.
    void push(E v) { items_.push_back(v); }
    // The element k evaluations back; na when k < 0 or k >= size().
    E get(std::int64_t k) const noexcept {
        if (!detail::offset_in_range(k, items_.size())) return detail::NaOf<E>::value;
        return items_[items_.size() - 1 - static_cast<std::size_t>(k)];
    }
    std::size_t size() const noexcept { return items_.size(); }
    // The last n elements when the history holds them all, for a script loop
    // over the offsets 0 … n − 1; empty for an na n, for n ≤ 0 (the loop
    // reaches offset −1) and for an n beyond the history (it meets a missing
    // value).
    Window<E> window(OptInt n) const noexcept {
        if (!n || *n <= 0 || static_cast<std::uint64_t>(*n) > items_.size()) return {};
        return Window<E>(items_.data() + (items_.size() - 1), *n);
    }
    // The last n elements, or as many as the history holds when it holds
    // fewer; none for n ≤ 0.
    Window<E> latest(std::int64_t n) const noexcept {
        if (n <= 0 || items_.empty()) return {};
        const std::size_t held = items_.size();
        const std::size_t count = static_cast<std::uint64_t>(n) < held ? static_cast<std::size_t>(n) : held;
        return Window<E>(items_.data() + (held - 1), static_cast<std::int64_t>(count));
    }
    // Room for `extra` more evaluations.
    void reserve_more(std::size_t extra) { items_.reserve_more(extra); }

private:
    detail::Buffer<E> items_;
};

// A series of optional integers: the values, and one presence bit per element
// (nine bytes an element rather than sixteen).
template <>
class Series<OptInt> {
public:
    void carry_forward() {
        if (values_.empty()) return;
        append(values_.back(), present(values_.size() - 1));
    }
    void set(OptInt v) {
        if (values_.empty()) {
            append(v.value_or(0), v.has_value());
        } else {
            values_.back() = v.value_or(0);
            mark(values_.size() - 1, v.has_value());
        }
    }
    void push(OptInt v) { append(v.value_or(0), v.has_value()); }
    OptInt get(std::int64_t k) const noexcept {
        if (!detail::offset_in_range(k, values_.size())) return std::nullopt;
        const std::size_t i = values_.size() - 1 - static_cast<std::size_t>(k);
        if (!present(i)) return std::nullopt;
        return values_[i];
    }
    std::size_t size() const noexcept { return values_.size(); }
    void reserve_more(std::size_t extra) {
        values_.reserve_more(extra);
        // Whole presence words for the new total, less those already there.
        const std::size_t total = values_.size() + extra;
        bits_.reserve_more(total / word_bits + (total % word_bits != 0 ? 1 : 0) - bits_.size());
    }

private:
    static constexpr std::size_t word_bits = 64;

    bool present(std::size_t i) const noexcept { return ((bits_[i / word_bits] >> (i % word_bits)) & 1U) != 0; }
    void mark(std::size_t i, bool on) noexcept {
        const std::uint64_t bit = std::uint64_t{1} << (i % word_bits);
        if (on) {
            bits_[i / word_bits] |= bit;
        } else {
            bits_[i / word_bits] &= ~bit;
        }
    }
    void append(std::int64_t value, bool has) {
        const std::size_t i = values_.size();
        if (i % word_bits == 0) bits_.push_back(0);
        values_.push_back(value);
        // The new element's bit is still clear: only presence sets it.
        bits_[i / word_bits] |= std::uint64_t{has} << (i % word_bits);
    }

    detail::Buffer<std::int64_t> values_;
    detail::Buffer<std::uint64_t, word_bits> bits_;
};

// The last N elements of a series that is read only at offsets below N; the
// same reads as a whole history at those offsets. The offsets are fixed at
// compile time (`rt::get<K>(r)`), so a read the declaration did not provide
// for fails to compile.
template <class E, std::size_t N>
class Recent {
    static_assert(N > 0 && std::is_trivially_copyable_v<E>);

public:
    void push(E v) noexcept {
        for (std::size_t i = N - 1; i > 0; --i) items_[i] = items_[i - 1];
        items_[0] = v;
        ++count_;
    }
    // As a series does: a copy of the last element appended (nothing when
    // empty), and the last element replaced (appended when empty).
    void carry_forward() noexcept {
        if (count_ != 0) push(items_[0]);
    }
    void set(E v) noexcept {
        if (count_ == 0) {
            push(v);
        } else {
            items_[0] = v;
        }
    }
    // The element K evaluations back; na when K >= size().
    template <std::size_t K>
    E get() const noexcept {
        static_assert(K < N, "a read K evaluations back needs a Recent that keeps more than K elements");
        if (K >= count_) return detail::NaOf<E>::value;
        return items_[K];
    }
    std::size_t size() const noexcept { return count_; }

private:
    E items_[N]{};
    std::size_t count_ = 0;  // evaluations so far
};

// Announces a run of `evaluations` more evaluations on this thread for as
// long as it lives: a series that fills up meanwhile grows once to hold them
// all, instead of doubling its way there.
class GrowthHint {
public:
    explicit GrowthHint(std::size_t evaluations) noexcept
        : saved_(std::exchange(detail::evaluations_ahead, evaluations)) {}
    GrowthHint(const GrowthHint&) = delete;
    GrowthHint& operator=(const GrowthHint&) = delete;
    ~GrowthHint() { detail::evaluations_ahead = saved_; }

private:
    std::size_t saved_;
};

using FloatSeries = Series<double>;
using IntSeries = Series<OptInt>;
using BoolSeries = Series<Bool3>;

// The element K evaluations back at an offset fixed at compile time, of a
// whole history or of a Recent (where K must be below the N it keeps): the
// one read for code that serves both.
template <std::size_t K, class E>
E get(const Series<E>& x) noexcept {
    return x.get(static_cast<std::int64_t>(K));
}
template <std::size_t K, class E, std::size_t N>
E get(const Recent<E, N>& x) noexcept {
    return x.template get<K>();
}

}  // namespace vuzad::rt
