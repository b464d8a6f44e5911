#pragma once
// Sums over a window in their specified order, for one evaluation and for a
// block of consecutive evaluations at once.
//
// A weighted sum, or a sum of absolute or squared deviations, adds its terms
// one after the other from the current value back, and that order fixes the
// last bits of its result; so the work per evaluation stays proportional to
// the length. One evaluation's sum is a chain of dependent additions, each
// waiting on the last. When the inputs of many consecutive evaluations are
// known (in `collect`), their sums can be in flight together: evaluation b's
// window is the one of evaluation b − 1 moved by one element, so the j-th
// terms of consecutive evaluations are consecutive elements of the series,
// read as one vector. Each lane is one evaluation and adds its own terms in
// its own order, with the same IEEE operations as the scalar loop: no fused
// multiply-add (the build never contracts), no reassociation. Four vector
// accumulators are in flight at a time: sixteen evaluations in AVX2's
// four-lane vectors where the processor has AVX2 (chosen at run time, so the
// library runs on any x86-64), else eight in SSE2's or NEON's pairs. (Eight
// accumulators were no faster: registers run short.)
//
// Each term is written once, for a double and for a vector of lanes alike,
// and the one-evaluation steps of the classes use the same terms.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "runtime/series.hpp"

namespace vuzad::ind::sums {

// The operations the terms need beyond arithmetic, for a V of one lane (a
// double, here) or of several (the vector types of the block sums).
template <class V>
struct LaneOps;

template <>
struct LaneOps<double> {
    static double of(double v) noexcept { return v; }
    static double abs(double v) noexcept { return std::fabs(v); }
    // +0 where `cond` holds, else v.
    static double zero_where(bool cond, double v) noexcept { return cond ? 0.0 : v; }
};

// ---- the terms: acc plus the term of value x, with p the weight of x's
// offset (weighted sums) or the evaluation's centre (deviations) ----

// acc + x × w.
struct WeightedTerm {
    static constexpr bool weighted = true;
    template <class V>
    [[gnu::always_inline]] static V add(const V& acc, const V& x, const V& w) noexcept {
        return acc + x * w;
    }
};

// acc + nz(x) × w.
struct NzWeightedTerm {
    static constexpr bool weighted = true;
    template <class V>
    [[gnu::always_inline]] static V add(const V& acc, const V& x, const V& w) noexcept {
        return acc + LaneOps<V>::zero_where(x != x, x) * w;
    }
};

// acc + |x − c|.
struct AbsoluteDeviationTerm {
    static constexpr bool weighted = false;
    template <class V>
    [[gnu::always_inline]] static V add(const V& acc, const V& x, const V& c) noexcept {
        return acc + LaneOps<V>::abs(x - c);
    }
};

// acc + t² with t = x − c, a |t| ≤ 1e-10 counted as 0 so that a window of
// equal values sums to exactly 0 despite the rounding of its mean (a NaN t
// fails the test and carries into the sum).
//
// The test is made on the square, one operation fewer than on |t|: a
// rounded square never decreases as |t| grows, so t² ≤ (1e-10)² holds for
// every |t| ≤ 1e-10, and it fails for the next double above 1e-10, whose
// square rounds higher (checked below), and so for every larger |t|.
struct SquaredDeviationTerm {
    static constexpr bool weighted = false;
    static constexpr double limit = 1e-10;
    static constexpr double square_limit = limit * limit;
    static_assert(std::bit_cast<double>(std::bit_cast<std::uint64_t>(limit) + 1) *
                          std::bit_cast<double>(std::bit_cast<std::uint64_t>(limit) + 1) >
                      square_limit,
                  "the square of the next double above the limit must exceed the limit's square");
    template <class V>
    [[gnu::always_inline]] static V add(const V& acc, const V& x, const V& c) noexcept {
        const V d = x - c;
        const V t2 = d * d;
        return acc + LaneOps<V>::zero_where(t2 <= LaneOps<V>::of(square_limit), t2);
    }
};

// ---- sums of consecutive evaluations ----

// Whether a series x, after each of the coming evaluations has appended one
// element, holds the window of length n of every one of them: n ≥ 1 and the
// first of them already holds n elements.
inline bool holds_coming_windows(std::size_t held, rt::OptInt n) noexcept {
    return n && *n >= 1 && static_cast<std::uint64_t>(*n) - 1 <= held;
}

// The sums of the last `count` evaluations of a series, out[0] the oldest's:
// out[b] adds with Term, from j = 0 to n − 1 in this order, the term of the
// element j evaluations back from evaluation b. `span` is the series' window
// of its last n + count − 1 elements (so it holds every one of those
// windows); `params` are the weights by offset, params[j], for a weighted
// term, and the centres by evaluation, params[b], for a deviation. Defined
// for the four terms above.
template <class Term>
void window_sums(const rt::Window<double>& span, std::size_t n, std::size_t count, const double* params, double* out);

}  // namespace vuzad::ind::sums
