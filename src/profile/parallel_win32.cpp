// Threads on Windows: the system's own, as the standard library's would bring a threads library
// into the static exe for this alone.
#include <windows.h>

#include <vector>

#include "profile/parallel.h"

namespace morvane::profile {
namespace {

// What one thread runs.
struct Work {
    const std::function<void(std::size_t)>* thread;
    std::size_t index;
};

DWORD WINAPI RunWork(LPVOID context) {
    const Work& work = *static_cast<const Work*>(context);
    (*work.thread)(work.index);
    return 0;
}

}  // namespace

std::size_t ProcessorCount() {
    SYSTEM_INFO info{};
    ::GetSystemInfo(&info);
    return info.dwNumberOfProcessors == 0 ? 1 : info.dwNumberOfProcessors;
}

void RunOnThreads(std::size_t threads, const std::function<void(std::size_t)>& thread) {
    std::vector<Work> works;
    for (std::size_t t = 0; t < threads; ++t) works.push_back({&thread, t});
    std::vector<HANDLE> helpers;
    for (std::size_t t = 1; t < threads; ++t) {
        if (HANDLE helper = ::CreateThread(nullptr, 0, RunWork, &works[t], 0, nullptr)) {
            helpers.push_back(helper);
        } else {
            thread(t);
        }
    }
    if (threads > 0) thread(0);
    for (HANDLE helper : helpers) {
        ::WaitForSingleObject(helper, INFINITE);
        ::CloseHandle(helper);
    }
}

}  // namespace morvane::profile
