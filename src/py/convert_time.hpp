#pragma once
// The time columns of a data frame (the conversions of single instants and
// durations are declared with the others, in convert.hpp).
#include <optional>
#include <vector>

#include "core/instant.hpp"
#include "py/convert.hpp"

namespace vuzad::py {

// A column of times as a data frame holds it, read as any sequence is (see
// walk_sequence): each element None or pandas' NaT, both an absent time, or
// a timezone-aware datetime in UTC as `from_py<Instant>` reads it. A pandas
// Series of datetime64 in any unit whose zone is a fixed zero offset is read
// through its int64 counts in one pass, with exactly the instants and absent
// times of the element walk: a Timestamp converts through datetime's own
// fields, which keep its whole microseconds (rounded down, also before 1970)
// and drop the nanoseconds below them.
std::vector<std::optional<Instant>> time_column_from_py(PyObject* o);

}  // namespace vuzad::py
