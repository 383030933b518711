// The watchdog's thread: sleeps until the deadline of what is awaited, or until told otherwise.
#include "support/watchdog.h"

#include <cstdio>
#include <cstdlib>

namespace morvane::testing {

// The thread starts in the initialiser list, so thread_ must stay the last member: watch() uses
// the mutex, the condition and the flag at once.
Watchdog::Watchdog(std::chrono::seconds budget) : budget_(budget), thread_([this] { watch(); }) {}

Watchdog::~Watchdog() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_one();
    thread_.join();
}

void Watchdog::expect(std::string what) {
    {
        const std::lock_guard lock(mutex_);
        awaited_ = std::move(what);
        deadline_ = std::chrono::steady_clock::now() + budget_;
    }
    changed_.notify_one();
}

// An empty text means that nothing is awaited, so watch() goes back to an untimed wait.
void Watchdog::relax() { expect({}); }

void Watchdog::watch() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (awaited_.empty()) {
            changed_.wait(lock);
            continue;
        }
        const auto deadline = deadline_;
        // A timeout counts only if the deadline is still the one waited for; expect() may have
        // moved it before the lock was retaken.
        if (changed_.wait_until(lock, deadline) == std::cv_status::timeout &&
            deadline == deadline_ && !awaited_.empty() && !stopping_) {
            std::fprintf(stderr, "gave up after %lld s waiting for %s\n",
                         static_cast<long long>(budget_.count()), awaited_.c_str());
            std::fflush(stderr);
            // Exits without running destructors, which could block on the hung test; hence the
            // flush by hand.
            std::_Exit(1);
        }
    }
}

}  // namespace morvane::testing
