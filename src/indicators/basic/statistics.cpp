#include "indicators/basic/statistics.hpp"

#include <cmath>
#include <cstdint>

namespace vuzad::ind::detail {

// `acc + step` applied `count` times in sequence, each sum rounded exactly as
// the scalar loop rounds it, without running the loop: inside one binade of
// acc the increment cannot change once two consecutive steps in that binade
// agree (the rounding of `step` to the binade's spacing is then settled,
// ties included), so such runs are taken at once and only the steps around
// binade boundaries are made one by one. For acc ≥ 0 and step > 0.
double add_repeatedly(double acc, double step, std::uint64_t count) {
    double settled = -1.0;  // the last increment made inside one binade
    while (count > 0) {
        if (!std::isfinite(acc)) return acc;
        const double next = acc + step;
        --count;
        const bool same_binade = acc != 0.0 && std::ilogb(next) == std::ilogb(acc);
        const double made = next - acc;  // exact inside one binade
        acc = next;
        if (!same_binade) {
            settled = -1.0;
            continue;
        }
        if (made == 0.0) return acc;  // the sum no longer moves
        if (made == settled) {
            // Every sum reached stays below the binade's top with a margin of
            // two steps, so each is acc + made, exactly.
            const double top = std::ldexp(1.0, std::ilogb(acc) + 1);
            const double room = std::floor((top - acc - step) / made) - 2.0;
            if (room >= 1.0) {
                const std::uint64_t run = room < static_cast<double>(count) ? static_cast<std::uint64_t>(room) : count;
                acc = acc + static_cast<double>(run) * made;
                count -= run;
            }
        }
        settled = made;
    }
    return acc;
}

}  // namespace vuzad::ind::detail
