// Parts of work shared out among the machine's processors.
#include "profile/parallel.h"

#include <algorithm>

namespace morvane::profile {

void RunInParallel(std::size_t parts, const std::function<void(std::size_t)>& part) {
    const std::size_t threads = std::min(parts, ProcessorCount());
    // Thread `t` runs parts t, t + threads, and so on.
    RunOnThreads(threads, [&](std::size_t t) {
        for (std::size_t i = t; i < parts; i += threads) part(i);
    });
}

}  // namespace morvane::profile
