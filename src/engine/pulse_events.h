#pragma once

#include <chrono>
#include <cstddef>
#include <pulse/mainloop-api.h>
#include <tuple>
#include <utility>

// What the parts of the PulseAudio output share about libpulse's event loop: member
// functions as its C callbacks, and its timers.
namespace velkin::engine::pulse {

namespace detail {

template <typename Method> struct MemberOf;

template <typename Class, typename... Args> struct MemberOf<void (Class::*)(Args...)> {
    using Type = Class;
    static constexpr std::size_t arity = sizeof...(Args);
};

// Calls the method with the `sizeof...(I)` arguments before the last, the object.
template <auto Method, typename Arguments, std::size_t... I>
void call(const Arguments& all, std::index_sequence<I...>) {
    using Member = MemberOf<decltype(Method)>;
    constexpr std::size_t last = std::tuple_size_v<Arguments> - 1;
    auto* self = static_cast<typename Member::Type*>(std::get<last>(all));
    (self->*Method)(std::get<last - sizeof...(I) + I>(all)...);
}

template <auto Method, typename... Args> void forward(Args... args) noexcept {
    constexpr std::size_t arity = MemberOf<decltype(Method)>::arity;
    static_assert(sizeof...(Args) > arity, "the method takes more than the callback gives");
    call<Method>(std::forward_as_tuple(args...), std::make_index_sequence<arity>{});
}

template <auto Method> struct Callback {
    template <typename... Args> using Pointer = void (*)(Args...);

    template <typename... Args> operator Pointer<Args...>() const {
        return &forward<Method, Args...>;
    }
};

} // namespace detail

// Any libpulse callback, calling a member function of the object passed as its user data
// (the last argument). The method takes as many of the arguments just before the user data
// as it needs, or none:
//
//   void PulseStream::onWritable(std::size_t bytes);
//   pa_stream_set_write_callback(stream, callback<&PulseStream::onWritable>, this);
template <auto Method> inline constexpr detail::Callback<Method> callback{};

// Starts `timer` again, to fire `delay` from now by the monotonic clock. For libpulse's own
// event loops (pa_mainloop, pa_threaded_mainloop).
void restartTimer(pa_mainloop_api* api, pa_time_event* timer, std::chrono::microseconds delay);

} // namespace velkin::engine::pulse
