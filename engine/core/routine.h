// Routines: C++20 coroutines that wait across frames.
//
//   eng::Routine Fade(float seconds) {
//       co_await eng::WaitForSeconds(seconds);   // game time: never ends while the time scale is 0
//       co_await eng::NextFrame();
//       co_await eng::WaitForSecondsRealtime(1);  // real time, ignores the time scale
//   }
//   gameObject().StartRoutine(Fade(3));
//
// The first step runs inside StartRoutine. A waiting routine is resumed once per frame, after the
// per-frame steps, in the first frame (after the one it started waiting in) whose time meets its
// wait. It ends when its object is destroyed or deactivated, and also when the component whose
// member function it is goes away, so a routine never runs on freed state.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <type_traits>
#include <utility>

#include "engine/core/ref.h"

namespace eng {

class Component;

struct RoutineWait {
    enum class Kind : uint8_t { None, NextFrame, GameSeconds, RealSeconds };
    Kind kind = Kind::None;
    uint64_t frame = 0;   // frame in which the wait began
    double until = 0.0;   // game time or real time at which it is over
};

class Routine {
public:
    struct promise_type {
        promise_type() = default;
        // A member-function coroutine receives its object first: remember it when it is a
        // component so the routine can be ended when the component goes away.
        template <class Self, class... Args>
        promise_type(Self& self, Args&&...) {
            if constexpr (std::is_base_of_v<Component, std::remove_cvref_t<Self>>) {
                bound = Ref<Component>(static_cast<Component*>(&self));
                hasBound = true;
            }
        }

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        RoutineWait wait;
        Ref<Component> bound;
        bool hasBound = false;
        std::exception_ptr error;
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    // The scheduler takes the coroutine over.
    std::coroutine_handle<promise_type> Release() { return std::exchange(h_, {}); }
    bool valid() const { return static_cast<bool>(h_); }

private:
    explicit Routine(std::coroutine_handle<promise_type> h) : h_(h) {}
    void Reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    std::coroutine_handle<promise_type> h_;
};

namespace detail {
// Fills the wait of the routine being suspended from the current runtime's clock.
void BeginWait(RoutineWait& w, RoutineWait::Kind kind, double seconds);
}

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
        detail::BeginWait(h.promise().wait, RoutineWait::Kind::NextFrame, 0.0);
    }
    void await_resume() const noexcept {}
};

// Seconds of game time: longer while the time scale is below 1, never over while it is 0.
struct WaitForSeconds {
    explicit WaitForSeconds(double s) : seconds(s) {}
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
        detail::BeginWait(h.promise().wait, RoutineWait::Kind::GameSeconds, seconds);
    }
    void await_resume() const noexcept {}
};

// Seconds of the real-time clock, whatever the time scale.
struct WaitForSecondsRealtime {
    explicit WaitForSecondsRealtime(double s) : seconds(s) {}
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
        detail::BeginWait(h.promise().wait, RoutineWait::Kind::RealSeconds, seconds);
    }
    void await_resume() const noexcept {}
};

}  // namespace eng
