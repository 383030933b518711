// A person at a Win32 window, for tests: actions played one at a time from the thread's own timer,
// while the program's message loops run, with a watchdog that ends the test, saying what it waited
// for, when the program hangs.
#pragma once

#include <windows.h>

#include <chrono>
#include <deque>
#include <functional>
#include <string>

#include "support/watchdog.h"

namespace morvane::testing {

class Win32Person {
public:
    Win32Person() { current_ = this; }
    ~Win32Person() {
        if (timer_) KillTimer(nullptr, timer_);
        current_ = nullptr;
    }

    Win32Person& then(std::function<void()> action, UINT delayMs = 30,
                      std::string what = "a step") {
        steps_.push_back({std::move(action), delayMs, std::move(what)});
        if (steps_.size() == 1) {
            watchdog_.expect("the program to wait for input before: " + steps_.front().what);
            schedule();
        }
        return *this;
    }
    bool done() const { return steps_.empty(); }
    // The program has ended: nothing is awaited any more.
    void finished() { watchdog_.relax(); }

private:
    struct Step {
        std::function<void()> action;
        UINT delayMs;
        std::string what;
    };
    void schedule() { timer_ = SetTimer(nullptr, 0, steps_.front().delayMs, &Win32Person::Tick); }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        Win32Person* self = current_;
        if (!self || self->steps_.empty()) return;
        self->timer_ = 0;
        const Step step = self->steps_.front();
        self->steps_.pop_front();
        // The next step is scheduled first: the action may enter a modal loop of its own.
        if (!self->steps_.empty()) self->schedule();
        self->watchdog_.expect("the program to go on after: " + step.what);
        step.action();
        if (self->steps_.empty())
            self->watchdog_.expect("the program to end after its last step: " + step.what);
    }

    std::deque<Step> steps_;
    UINT_PTR timer_ = 0;
    Watchdog watchdog_{std::chrono::seconds(10)};
    static inline Win32Person* current_ = nullptr;
};

}  // namespace morvane::testing
