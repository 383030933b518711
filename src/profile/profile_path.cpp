// Resolution of settings file names to paths: the letter-case fallback of case-blind systems and
// the VirtualStore copy of Windows' file virtualization, on the OS seam's path calls.
#include "profile/profile_path.h"

#include <algorithm>
#include <optional>
#include <string>

#include "files/file_system.h"
#include "profile/ascii_case.h"
#include "profile/virtual_store.h"

namespace morvane::profile {

// The file layer below is this layer's whole reach into the system.
using namespace files;
namespace {

NativePath WithCaseFallback(const NativePath& path) {
    if (Exists(path)) return path;
    const NativePath folder = path.parent();
    std::optional<std::string> best;
    for (std::string& name : NamesIn(folder)) {
        if (EqualIgnoringCase(name, path.filename()) && (!best || name < *best))
            best = std::move(name);
    }
    return best ? folder / *best : path;
}

}  // namespace

ProfileLocation ResolveProfilePath(std::string_view fileName) {
    std::string name(fileName);
    std::replace(name.begin(), name.end(), '\\', '/');
    if (!IsUsableName(name)) return {{}, {}, "the file name cannot be used on this system"};
    NativePath original;
    if (name.find('/') == std::string::npos) {
        original = WithCaseFallback(WindowsDirectory() / name);
    } else {
        std::string problem;
        const auto absolute = AbsolutePath(name, problem);
        if (!absolute) return {{}, {}, problem};
        original = WithCaseFallback(*absolute);
    }
    const NativePath copy = VirtualStoreCopy(original, SystemVirtualizedFolders());
    return {!copy.empty() && Exists(copy) ? copy : original, copy, {}};
}

std::string DisplayName(const NativePath& path) { return path.utf8(); }

}  // namespace morvane::profile
