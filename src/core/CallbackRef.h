#pragma once

// A reference to a callable, for visitors that are called during a walk and not kept: unlike
// std::function it never copies the callable (a lambda capturing a few locals would otherwise go to the
// heap on every call of the walk). The callable must outlive the reference; a parameter of this type
// bound to a lambda written in the call does.

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

template <class Signature>
class CCallbackRef;

template <class R, class... Args>
class CCallbackRef<R(Args...)> {
public:
    // Not explicit: a walk is called with the lambda itself as its argument.
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, CCallbackRef> && std::is_invocable_r_v<R, F&, Args...>)
        CCallbackRef(F&& callable)
    noexcept
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(callable)))),
          call_([](void* object, Args... args) -> R {
              return std::invoke(*static_cast<std::remove_reference_t<F>*>(object), std::forward<Args>(args)...);
          }) {}

    R operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

private:
    void* object_;
    R (*call_)(void*, Args...);
};
