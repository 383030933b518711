// Parts of work run at once on POSIX, on the standard library's threads.
#include <system_error>
#include <thread>
#include <vector>

#include "profile/parallel.h"

namespace morvane::profile {

std::size_t ProcessorCount() {
    const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : count;
}

void RunInParallel(std::size_t parts, const std::function<void(std::size_t)>& part) {
    std::vector<std::thread> threads;
    threads.reserve(parts);
    for (std::size_t i = 1; i < parts; ++i) {
        try {
            threads.emplace_back(part, i);
        } catch (const std::system_error&) {
            part(i);
        }
    }
    if (parts > 0) part(0);
    for (std::thread& thread : threads) thread.join();
}

}  // namespace morvane::profile
