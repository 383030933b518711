// A person at a Win32 window, for tests: actions played one at a time from the thread's own timer,
// while the program's message loops run.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>

namespace morvane::testing {

class Win32Person {
public:
    Win32Person() { current_ = this; }
    ~Win32Person() {
        if (timer_) KillTimer(nullptr, timer_);
        current_ = nullptr;
    }

    Win32Person& then(std::function<void()> action, UINT delayMs = 30) {
        steps_.push_back({std::move(action), delayMs});
        if (steps_.size() == 1) schedule();
        return *this;
    }
    bool done() const { return steps_.empty(); }

private:
    struct Step {
        std::function<void()> action;
        UINT delayMs;
    };
    void schedule() { timer_ = SetTimer(nullptr, 0, steps_.front().delayMs, &Win32Person::Tick); }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        Win32Person* self = current_;
        if (!self || self->steps_.empty()) return;
        self->timer_ = 0;
        const std::function<void()> action = self->steps_.front().action;
        self->steps_.pop_front();
        // The next step is scheduled first: the action may enter a modal loop of its own.
        if (!self->steps_.empty()) self->schedule();
        action();
    }

    std::deque<Step> steps_;
    UINT_PTR timer_ = 0;
    static inline Win32Person* current_ = nullptr;
};

}  // namespace morvane::testing
