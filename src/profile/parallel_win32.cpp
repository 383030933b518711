// Parts of work run at once on Windows, on threads of the system's own: the standard library's
// would bring a threads library into the static exe for this alone.
#include <windows.h>

#include <vector>

#include "profile/parallel.h"

namespace morvane::profile {
namespace {

struct Part {
    const std::function<void(std::size_t)>* run;
    std::size_t index;
};

DWORD WINAPI RunPart(LPVOID context) {
    const Part& part = *static_cast<const Part*>(context);
    (*part.run)(part.index);
    return 0;
}

}  // namespace

std::size_t ProcessorCount() {
    SYSTEM_INFO info{};
    ::GetSystemInfo(&info);
    return info.dwNumberOfProcessors == 0 ? 1 : info.dwNumberOfProcessors;
}

void RunInParallel(std::size_t parts, const std::function<void(std::size_t)>& part) {
    std::vector<Part> contexts;
    contexts.reserve(parts);
    std::vector<HANDLE> threads;
    for (std::size_t i = 1; i < parts; ++i) {
        contexts.push_back({&part, i});
        if (HANDLE thread = ::CreateThread(nullptr, 0, RunPart, &contexts.back(), 0, nullptr)) {
            threads.push_back(thread);
        } else {
            part(i);
        }
    }
    if (parts > 0) part(0);
    for (HANDLE thread : threads) {
        ::WaitForSingleObject(thread, INFINITE);
        ::CloseHandle(thread);
    }
}

}  // namespace morvane::profile
