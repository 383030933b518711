// Where a settings file name points: the current directory, or the Windows directory.
// a bare name from the Windows directory.
#pragma once

#include <filesystem>
#include <string_view>

namespace morvane::profile {

// "\" counts as a directory separator as well as "/". When no file of the exact name exists, an
// existing one whose name differs only in letter case is taken, as a case-blind file system would.
std::filesystem::path ResolveProfilePath(std::string_view fileName);

}  // namespace morvane::profile
