// A person at a Qt window, for tests: actions played one at a time while the program's loops run.
#pragma once

#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>

namespace morvane::testing {

class QtPerson : public QObject {
public:
    // Queues an action; the first one starts a moment after the program enters its loop.
    QtPerson& then(std::function<void()> action, int delayMs = 10) {
        steps_.push_back({std::move(action), delayMs});
        if (steps_.size() == 1) QTimer::singleShot(delayMs, this, [this] { next(); });
        return *this;
    }
    bool done() const { return steps_.empty(); }

private:
    struct Step {
        std::function<void()> action;
        int delayMs;
    };
    void next() {
        if (steps_.empty()) return;
        const std::function<void()> action = steps_.front().action;
        action();
        steps_.pop_front();
        if (!steps_.empty()) QTimer::singleShot(steps_.front().delayMs, this, [this] { next(); });
    }
    std::deque<Step> steps_;
};

}  // namespace morvane::testing
