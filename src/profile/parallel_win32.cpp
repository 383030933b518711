// Parts of work run at once on Windows, on threads of the system's own: the standard library's
// would bring a threads library into the static exe for this alone.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "profile/parallel.h"

namespace morvane::profile {
namespace {

// The parts that one thread runs: `first`, `first + stride`, and so on.
struct Share {
    const std::function<void(std::size_t)>* part;
    std::size_t first;
    std::size_t stride;
    std::size_t parts;
    void Run() const {
        for (std::size_t i = first; i < parts; i += stride) (*part)(i);
    }
};

DWORD WINAPI RunShare(LPVOID context) {
    static_cast<const Share*>(context)->Run();
    return 0;
}

}  // namespace

std::size_t ProcessorCount() {
    SYSTEM_INFO info{};
    ::GetSystemInfo(&info);
    return info.dwNumberOfProcessors == 0 ? 1 : info.dwNumberOfProcessors;
}

void RunInParallel(std::size_t parts, const std::function<void(std::size_t)>& part) {
    const std::size_t threads = std::min(parts, ProcessorCount());
    std::vector<Share> shares;
    for (std::size_t t = 0; t < threads; ++t) shares.push_back({&part, t, threads, parts});
    std::vector<HANDLE> helpers;
    for (std::size_t t = 1; t < threads; ++t) {
        if (HANDLE helper = ::CreateThread(nullptr, 0, RunShare, &shares[t], 0, nullptr)) {
            helpers.push_back(helper);
        } else {
            shares[t].Run();
        }
    }
    if (threads > 0) shares[0].Run();
    for (HANDLE helper : helpers) {
        ::WaitForSingleObject(helper, INFINITE);
        ::CloseHandle(helper);
    }
}

}  // namespace morvane::profile
