// Ends a test process that hangs: when the awaited thing has not come in time, it says what it was
// waiting for and exits, instead of leaving the test to an outer timeout minutes later.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace morvane::testing {

class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds budget);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // From now on the test waits for `what`, and gives up when it takes longer than the budget.
    void expect(std::string what);
    // Nothing is awaited any more.
    void relax();

private:
    void watch();

    const std::chrono::seconds budget_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string awaited_;
    std::chrono::steady_clock::time_point deadline_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace morvane::testing
