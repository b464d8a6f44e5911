#pragma once
// The time columns of a data frame (the conversions of single instants and
// durations are declared with the others, in convert.hpp).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/instant.hpp"
#include "py/convert.hpp"

namespace vuzad::py {

// A column of times as a data frame holds it, read as any sequence is (see
// walk_sequence): each element None or pandas' NaT, both an absent time, or
// a timezone-aware datetime in UTC as `from_py<Instant>` reads it.
std::vector<std::optional<Instant>> time_elements(PyObject* o);

// A pandas Series of datetime64 in any unit whose zone is a fixed zero
// offset, every time in datetime's range, read through its int64 counts a
// part at a time, with exactly the instants and absent times of the element
// walk: a Timestamp converts through datetime's own fields, which keep its
// whole microseconds (rounded down, also before 1970) and drop the
// nanoseconds below them. Copying runs no Python code.
class UtcCounts {
public:
    // The counts of `o`; absent for any other object.
    static std::optional<UtcCounts> of(PyObject* o);
    std::size_t size() const noexcept { return counts_.size(); }
    // The times [from, from + out.size()), which the column holds.
    void copy(std::size_t from, std::span<std::optional<Instant>> out) const;
    // All the times: reserved, advised onto huge pages, then filled once.
    std::vector<std::optional<Instant>> to_vector() const;

private:
    UtcCounts(NativeBuffer<std::int64_t> counts, std::int64_t per_second)
        : counts_(std::move(counts)), per_second_(per_second) {}
    NativeBuffer<std::int64_t> counts_;
    std::int64_t per_second_;  // counts in one second
};

}  // namespace vuzad::py
