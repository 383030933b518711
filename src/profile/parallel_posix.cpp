// Parts of work run at once on POSIX, on the standard library's threads.
#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

#include "profile/parallel.h"

namespace morvane::profile {

std::size_t ProcessorCount() {
    const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : count;
}

void RunInParallel(std::size_t parts, const std::function<void(std::size_t)>& part) {
    const std::size_t threads = std::min(parts, ProcessorCount());
    // Thread `t` runs parts t, t + threads, and so on.
    const auto runShare = [&](std::size_t t) {
        for (std::size_t i = t; i < parts; i += threads) part(i);
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads);
    for (std::size_t t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(std::cref(runShare), t);
        } catch (...) {
            runShare(t);  // no thread to be had, or no memory for one: this one does the share
        }
    }
    if (threads > 0) runShare(0);
    for (std::thread& helper : helpers) helper.join();
}

}  // namespace morvane::profile
