// Where a settings file name points: the current directory, or the Windows directory.
#pragma once

#include <string>
#include <string_view>

#include "files/file_system.h"

namespace morvane::profile {

using files::NativePath;

// Where a settings file is read and saved.
struct ProfileLocation {
    // The file read and saved: on Windows its VirtualStore copy when that exists. Empty when the
    // name cannot be resolved, and `problem` says why.
    NativePath path;
    // The file's VirtualStore copy, whether it exists or not: where a save that the original
    // refuses for lack of access goes, as the system would redirect the IDE's own write. Empty
    // where the system redirects nothing.
    NativePath virtualStoreCopy;
    std::string problem;
};

// A name with a directory part is taken from the current directory, a bare name from the Windows
// directory. "\" counts as a directory separator as well as "/". When no file of the exact name
// exists, an existing one whose name differs only in letter case is taken, as a case-blind file
// system would. Never throws: a current directory that has gone is a `problem`.
ProfileLocation ResolveProfilePath(std::string_view fileName);

// The path as UTF-8 text for a message.
std::string DisplayName(const NativePath& path);

}  // namespace morvane::profile
