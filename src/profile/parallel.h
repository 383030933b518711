// Work split into parts that run at once on the machine's processors.
#pragma once

#include <cstddef>
#include <functional>

namespace morvane::profile {

// How many threads the machine runs at once; at least 1.
std::size_t ProcessorCount();

// Runs `part(0)` to `part(parts - 1)` and returns when all are done, on as many threads at once as
// the machine has processors (the calling thread among them, and alone where no other can be
// started). How the work is cut is the caller's, so that what it gives never depends on the
// machine. A part must not throw.
void RunInParallel(std::size_t parts, const std::function<void(std::size_t)>& part);

// The system's half of it: runs `thread(0)` on the calling thread and `thread(1)` to
// `thread(threads - 1)` on threads of their own, each on the calling thread instead where no thread
// can be started, and returns when all are done.
void RunOnThreads(std::size_t threads, const std::function<void(std::size_t)>& thread);

}  // namespace morvane::profile
