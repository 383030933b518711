// The POSIX half's own view of the contract's open file: a descriptor, and the name still its file.
#pragma once

#include <sys/stat.h>

#include "files/file_primitives.h"

namespace morvane::files::posix {

// An open file as the file layer's primitives take it, as the descriptor that it is.
inline int Fd(SystemFile file) { return static_cast<int>(file); }

// True when the name `path` itself (no link followed) is still the file that `held` describes.
inline bool StillNamed(const NativePath& path, const struct stat& held) {
    struct stat named {};
    return ::lstat(path.utf8().c_str(), &named) == 0 && named.st_dev == held.st_dev &&
           named.st_ino == held.st_ino;
}

}  // namespace morvane::files::posix
