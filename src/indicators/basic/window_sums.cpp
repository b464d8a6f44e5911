// The block sums of window_sums.hpp, in lanes of GCC/clang vector types,
// which lower to lane-wise IEEE operations of the target (SSE2 or AVX2 on
// x86-64, NEON on arm64).
//
// The compilers note that a function taking or returning a 32-byte vector by
// value has another calling convention with AVX than without. No such call is
// left here: every function over the vectors is forced inline into the one
// that runs them (the AVX2 one for the 32-byte vectors), and the vector types
// are local to this file, so no instance of the terms is shared with code
// built for another target.
#pragma GCC diagnostic ignored "-Wpsabi"
#include "indicators/basic/window_sums.hpp"

#include <bit>
#include <cstring>
#include <limits>
#include <utility>

namespace vuzad::ind::sums {

namespace {

using Double2 = double __attribute__((vector_size(16)));
using Bits2 = std::int64_t __attribute__((vector_size(16)));
#if defined(__x86_64__)
using Double4 = double __attribute__((vector_size(32)));
using Bits4 = std::int64_t __attribute__((vector_size(32)));
#endif

// The operations of LaneOps on a vector V whose lanes' bits are the integer
// vector B. Comparisons give all-ones lanes where they hold.
template <class V, class B>
struct VectorOps {
    static constexpr std::size_t lanes = sizeof(V) / sizeof(double);

    [[gnu::always_inline]] static V of(double v) noexcept {
        V r;
        for (std::size_t i = 0; i < lanes; ++i) r[i] = v;
        return r;
    }
    // The sign bit cleared, as fabs does.
    [[gnu::always_inline]] static V abs(const V& v) noexcept {
        B magnitude;
        for (std::size_t i = 0; i < lanes; ++i) magnitude[i] = std::numeric_limits<std::int64_t>::max();
        return std::bit_cast<V>(std::bit_cast<B>(v) & magnitude);
    }
    template <class Mask>
    [[gnu::always_inline]] static V zero_where(const Mask& cond, const V& v) noexcept {
        return std::bit_cast<V>(std::bit_cast<B>(v) & ~std::bit_cast<B>(cond));
    }
};

template <class V>
[[gnu::always_inline]] inline V load(const double* p) noexcept {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class V>
[[gnu::always_inline]] inline void store(double* p, const V& v) noexcept {
    std::memcpy(p, &v, sizeof v);
}

// What one call sums: evaluation b's window ends at newest[b] and reaches
// back n elements.
struct Request {
    const double* newest;
    std::size_t n;
    std::size_t count;
    const double* params;
    double* out;
};

}  // namespace

template <>
struct LaneOps<Double2> : VectorOps<Double2, Bits2> {};
#if defined(__x86_64__)
template <>
struct LaneOps<Double4> : VectorOps<Double4, Bits4> {};
#endif

namespace {

// One step of A accumulators, the a-th over the lanes from x + a × lanes,
// each with its parameter p[a].
template <class Term, class V, std::size_t... I>
[[gnu::always_inline]] inline void add_terms(V (&acc)[sizeof...(I)], const double* x, const V (&p)[sizeof...(I)],
                                             std::index_sequence<I...>) noexcept {
    constexpr std::size_t lanes = sizeof(V) / sizeof(double);
    ((acc[I] = Term::add(acc[I], load<V>(x + I * lanes), p[I])), ...);
}

// The sums of A × (lanes of V) consecutive evaluations from evaluation b, in
// A accumulators: A independent chains of additions in flight, each lane
// adding its terms from offset 0 back.
template <class Term, class V, std::size_t A>
[[gnu::always_inline]] inline void sum_group(const Request& r, std::size_t b) noexcept {
    constexpr std::size_t lanes = sizeof(V) / sizeof(double);
    using Ops = LaneOps<V>;
    V acc[A];
    V p[A];
    for (std::size_t a = 0; a < A; ++a) {
        acc[a] = Ops::of(0.0);
        if constexpr (!Term::weighted) p[a] = load<V>(r.params + b + a * lanes);
    }
    const double* newest = r.newest + b;
    for (std::size_t j = 0; j < r.n; ++j) {
        if constexpr (Term::weighted) {
            const V w = Ops::of(r.params[j]);
            for (std::size_t a = 0; a < A; ++a) p[a] = w;
        }
        add_terms<Term>(acc, newest - j, p, std::make_index_sequence<A>{});
    }
    for (std::size_t a = 0; a < A; ++a) store(r.out + b + a * lanes, acc[a]);
}

// Every evaluation of the request: groups of four accumulators of V, then
// single vectors, then one lane at a time.
template <class Term, class V>
[[gnu::always_inline]] inline void sum_all(const Request& r) noexcept {
    constexpr std::size_t lanes = sizeof(V) / sizeof(double);
    constexpr std::size_t group = 4 * lanes;
    std::size_t b = 0;
    for (; b + group <= r.count; b += group) sum_group<Term, V, 4>(r, b);
    for (; b + lanes <= r.count; b += lanes) sum_group<Term, V, 1>(r, b);
    for (; b < r.count; ++b) sum_group<Term, double, 1>(r, b);
}

template <class Term>
void sum_baseline(const Request& r) noexcept {
    sum_all<Term, Double2>(r);
}

#if defined(__x86_64__)
template <class Term>
[[gnu::target("avx2")]] void sum_avx2(const Request& r) noexcept {
    sum_all<Term, Double4>(r);
}

bool has_avx2() noexcept {
    static const bool yes = __builtin_cpu_supports("avx2") != 0;
    return yes;
}
#endif

}  // namespace

template <class Term>
void window_sums(const rt::Window<double>& span, std::size_t n, std::size_t count, const double* params, double* out) {
    // The newest element of the oldest evaluation's window.
    const Request r{span.newest() - (count - 1), n, count, params, out};
#if defined(__x86_64__)
    if (has_avx2()) return sum_avx2<Term>(r);
#endif
    sum_baseline<Term>(r);
}

template void window_sums<WeightedTerm>(const rt::Window<double>&, std::size_t, std::size_t, const double*, double*);
template void window_sums<NzWeightedTerm>(const rt::Window<double>&, std::size_t, std::size_t, const double*, double*);
template void window_sums<AbsoluteDeviationTerm>(const rt::Window<double>&, std::size_t, std::size_t, const double*,
                                                 double*);
template void window_sums<SquaredDeviationTerm>(const rt::Window<double>&, std::size_t, std::size_t, const double*,
                                                double*);

}  // namespace vuzad::ind::sums
