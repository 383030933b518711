// The OS file calls behind the profile service: read a regular file, save one safely.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "profile/write_result.h"

namespace morvane::profile {

// Makes the file hold the concatenated pieces, so that a crash at any moment leaves its old or its
// new bytes (once RecoverInterruptedSave has run). The file stays the file it was: where a new
// file renamed over it would keep its links, owner, group, mode and attributes, that is what
// happens; otherwise the file is updated in place behind a journal. A symbolic link is followed
// only where the protected-symlinks rule allows, and kept. A read-only file, one that cannot be
// inspected, opened or read, and anything but a regular file are refused with the reason.
WriteResult SaveFile(const std::filesystem::path& path, std::span<const std::string_view> pieces);

// Puts right what a save of this file interrupted by a crash left: a journal is replayed (the file
// keeps its complete new bytes or gets its old ones back) and removed, and the save's temporary
// files that no running save holds are removed. Called before the file is read or written.
void RecoverInterruptedSave(const std::filesystem::path& path);

// The directory that a bare settings file name denotes (created when missing).
std::filesystem::path WindowsDirectory();

// Where Morvane keeps a journal that cannot lie beside its file; a save creates it when needed.
std::filesystem::path StateDirectory();

}  // namespace morvane::profile
