// Callback: a function object bound once, such as an event handler or a property setter. It
// holds a small, trivially copyable callable (a lambda capturing a pointer or two) in place,
// with neither allocation nor the type-erasure machinery of std::function.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace vcl {

template <class Signature> class Callback;

template <class R, class... Args> class Callback<R(Args...)> {
public:
    Callback() = default;
    template <class F>
    requires(!std::is_same_v<std::decay_t<F>, Callback> &&
             std::is_invocable_r_v<R, const F&, Args...>) Callback(F f)
        : call_(&Invoke<F>) {
        static_assert(sizeof(F) <= sizeof storage_ && alignof(F) <= alignof(void*),
                      "capture at most two pointers");
        static_assert(std::is_trivially_copyable_v<F> && std::is_trivially_destructible_v<F>);
        std::construct_at(reinterpret_cast<F*>(storage_), f);
    }

    R operator()(Args... args) const { return call_(storage_, std::forward<Args>(args)...); }
    explicit operator bool() const { return call_ != nullptr; }

private:
    template <class F> static R Invoke(const void* storage, Args... args) {
        return (*static_cast<const F*>(storage))(std::forward<Args>(args)...);
    }

    alignas(void*) unsigned char storage_[2 * sizeof(void*)]{};
    R (*call_)(const void*, Args...) = nullptr;
};

} // namespace vcl
