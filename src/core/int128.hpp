#pragma once
// The compiler's 128-bit integers, for exact products of 64-bit values. ISO
// C++ has no such type; `__extension__` keeps -Wpedantic quiet about it here,
// the one place that names it.
namespace vuzad {

__extension__ using int128 = __int128;
__extension__ using uint128 = unsigned __int128;

}  // namespace vuzad
