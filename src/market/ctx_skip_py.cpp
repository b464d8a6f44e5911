/*
 * Registers the Python class `CtxSkip`. Each of its five static constructors builds a `PyCtxSkip`
 * holding one `CtxSkip` alternative from its arguments: `end` takes none, and the others take one
 * count, index or instant under the parameter name given.
 */
#include "market/ctx_skip_py.hpp"

#include "py/members.hpp"

namespace vuzad {

namespace {

// Each static constructor wraps one variant around its payload.
template <class V, class... A>
PyCtxSkip of(A... payload) {
    return PyCtxSkip{CtxSkip{V{payload...}}};
}

}  // namespace

}  // namespace vuzad

namespace vuzad::py {

std::vector<Member> ClassDef<PyCtxSkip>::members() {
    using T = PyCtxSkip;
    return {
        method<T, "end", &of<CtxSkip::End>>(),
        method<T, "bars", &of<CtxSkip::Bars, std::uint64_t>, "bars">(),
        method<T, "bar_index", &of<CtxSkip::BarIndex, std::uint64_t>, "bar_index">(),
        method<T, "open_time_eq", &of<CtxSkip::OpenTimeEq, Instant>, "open_time">(),
        method<T, "open_time_geq", &of<CtxSkip::OpenTimeGeq, Instant>, "open_time">(),
    };
}

}  // namespace vuzad::py
