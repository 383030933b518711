// The OS file calls behind the profile service: read a regular file, replace one atomically.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "profile/write_result.h"

namespace morvane::profile {

// Replaces the file by the concatenated pieces: a temporary file in the same directory is written,
// flushed and renamed over it, so the file holds either its old or its new bytes at every moment.
// A symbolic link is followed and kept, the file's permissions are kept, a read-only file is
// refused.
WriteResult ReplaceFileAtomically(const std::filesystem::path& path,
                                  std::span<const std::string_view> pieces);

// The directory that a bare settings file name denotes (created when missing).
std::filesystem::path WindowsDirectory();

}  // namespace morvane::profile
