// Threads on POSIX: the standard library's.
#include <functional>
#include <thread>
#include <vector>

#include "profile/parallel.h"

namespace morvane::profile {

std::size_t ProcessorCount() {
    const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : count;
}

void RunOnThreads(std::size_t threads, const std::function<void(std::size_t)>& thread) {
    std::vector<std::thread> helpers;
    helpers.reserve(threads);
    for (std::size_t t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(std::cref(thread), t);
        } catch (...) {
            thread(t);  // no thread to be had, or no memory for one: this one does the work
        }
    }
    if (threads > 0) thread(0);
    for (std::thread& helper : helpers) helper.join();
}

}  // namespace morvane::profile
