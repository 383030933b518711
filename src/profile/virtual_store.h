// Windows' file virtualization for old programs: which files it redirects, and to where.
#pragma once

#include <vector>

#include "profile/native_path.h"

namespace morvane::profile {

// The folders whose files an old program sees through its VirtualStore, and the store itself.
struct VirtualizedFolders {
    std::vector<NativePath> roots;
    NativePath store;  // %LOCALAPPDATA%\VirtualStore
};

// This system's folders: none where nothing is virtualized (only Windows virtualizes).
VirtualizedFolders SystemVirtualizedFolders();

// Where the system keeps `file`'s copy for an old program, or an empty path when it would not
// redirect that file. `file` is absolute and normalised; "\" and "/" both separate.
NativePath VirtualStoreCopy(const NativePath& file, const VirtualizedFolders& folders);

}  // namespace morvane::profile
