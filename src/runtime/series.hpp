#pragma once
// The history of one script value: one element per evaluation, oldest first,
// never shortened.
#include <cstdint>
#include <optional>
#include <vector>

namespace vuzad::rt {

// A script bool: false, true or na.
enum class Bool3 : std::uint8_t { False = 0, True = 1, Na = 2 };

constexpr Bool3 bool3(bool b) noexcept { return b ? Bool3::True : Bool3::False; }

using OptInt = std::optional<std::int64_t>;

// Element kinds: double (NaN is na), OptInt, Bool3.
template <class E>
class Series {
public:
    // Appends a copy of the last element; nothing on an empty series.
    void carry_forward();
    // Replaces the last element; on an empty series appends it.
    void set(E v);
    // The element k evaluations back; na when k < 0 or k >= size().
    E get(std::int64_t k) const;
    std::size_t size() const noexcept;
};

using FloatSeries = Series<double>;
using IntSeries = Series<OptInt>;
using BoolSeries = Series<Bool3>;

}  // namespace vuzad::rt
