// A person at a Qt window, for tests: actions played one at a time while the program's loops run,
// with a watchdog that ends the test, saying what it waited for, when the program hangs.
#pragma once

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>
#include <string>

#include "support/watchdog.h"

namespace morvane::testing {

class QtPerson : public QObject {
public:
    // Steps wait until `ready` holds: a person acts on what is on the screen, not before.
    explicit QtPerson(std::function<bool()> ready) : ready_(std::move(ready)) {}

    // Queues an action; the first one starts a moment after the program enters its loop.
    QtPerson& then(std::function<void()> action, int delayMs = 10, std::string what = "a step") {
        steps_.push_back({std::move(action), delayMs, std::move(what)});
        if (steps_.size() == 1) {
            watchdog_.expect("the program to wait for input before: " + steps_.front().what);
            QTimer::singleShot(delayMs, this, [this] { next(); });
        }
        return *this;
    }
    bool done() const { return steps_.empty(); }
    // The program has ended: nothing is awaited any more.
    void finished() { watchdog_.relax(); }

private:
    struct Step {
        std::function<void()> action;
        int delayMs;
        std::string what;
    };
    void next() {
        if (steps_.empty()) return;
        if (!ready_()) {
            QTimer::singleShot(5, this, [this] { next(); });
            return;
        }
        const Step step = steps_.front();
        steps_.pop_front();
        // The next step is scheduled first: the action may enter a modal loop of its own.
        if (!steps_.empty()) QTimer::singleShot(steps_.front().delayMs, this, [this] { next(); });
        watchdog_.expect("the program to go on after: " + step.what);
        step.action();
        if (steps_.empty())
            watchdog_.expect("the program to end after its last step: " + step.what);
    }
    std::function<bool()> ready_;
    std::deque<Step> steps_;
    Watchdog watchdog_{std::chrono::seconds(10)};
};

// Something for a person to act on: a message dialog, or the window shown with the focus in it.
template <typename Backend>
std::function<bool()> OnTheScreen(const Backend& backend) {
    return [&backend] {
        return QApplication::activeModalWidget() ||
               (backend.windowVisible() && backend.window()->focusWidget());
    };
}

}  // namespace morvane::testing
