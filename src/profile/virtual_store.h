// Windows' file virtualization for old programs: which files it redirects, and to where.
#pragma once

#include "files/file_system.h"

namespace morvane::profile {

using files::NativePath;
using files::VirtualizedFolders;

// Where the system keeps `file`'s copy for an old program, or an empty path when it would not
// redirect that file. `file` is absolute and normalised; "\" and "/" both separate.
NativePath VirtualStoreCopy(const NativePath& file, const VirtualizedFolders& folders);

}  // namespace morvane::profile
