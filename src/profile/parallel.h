// Work split into parts that run at once on the machine's processors.
#pragma once

#include <cstddef>
#include <functional>

namespace morvane::profile {

// How many threads the machine runs at once; at least 1.
std::size_t ProcessorCount();

// Runs `part(0)` to `part(parts - 1)` at once and returns when all are done: part 0 on the calling
// thread, each other on a thread of its own, or on the calling thread where none can be started.
void RunInParallel(std::size_t parts, const std::function<void(std::size_t)>& part);

}  // namespace morvane::profile
