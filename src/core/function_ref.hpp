#pragma once
// A non-owning reference to a callable, for passing a loop body through a
// virtual interface without copying it or allocating. It refers to the
// callable it was made from, so it must not outlive it: take it as a
// parameter, never store it.
#include <memory>
#include <type_traits>
#include <utility>

namespace vuzad {

template <class Signature>
class FunctionRef;

template <class R, class... A>
class FunctionRef<R(A...)> {
public:
    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef> && std::is_invocable_r_v<R, F&, A...>)
    FunctionRef(F&& f) noexcept
        : target_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          call_([](void* target, A... args) -> R {
              return (*static_cast<std::remove_reference_t<F>*>(target))(std::forward<A>(args)...);
          }) {}

    R operator()(A... args) const { return call_(target_, std::forward<A>(args)...); }

private:
    void* target_;
    R (*call_)(void*, A...);
};

}  // namespace vuzad
