// The OS file calls behind the profile service: find a file, read it, save it safely.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "profile/native_path.h"
#include "profile/write_result.h"

namespace morvane::profile {

// Makes the file hold the concatenated pieces, so that a crash at any moment leaves its old or its
// new bytes (once RecoverInterruptedSave has run). The file stays the file it was: where a new
// file renamed over it would keep its links, owner, group, mode and attributes, that is what
// happens; otherwise the file is updated in place behind a journal. A symbolic link is followed
// only where the protected-symlinks rule allows, and kept. A read-only file, one that cannot be
// inspected, opened or read, and anything but a regular file are refused with the reason.
WriteResult SaveFile(const NativePath& path, std::span<const std::string_view> pieces);

// Puts right what a save of this file interrupted by a crash left: a journal is replayed (the file
// keeps its complete new bytes or gets its old ones back) and removed, and the save's temporary
// files that no running save holds are removed. Called before the file is read or written.
void RecoverInterruptedSave(const NativePath& path);

// The directory that a bare settings file name denotes (created when missing).
NativePath WindowsDirectory();

// Where Morvane keeps a journal that cannot lie beside its file; a save creates it when needed.
NativePath StateDirectory();

// False for a name that this system cannot spell (on Windows, text that is not UTF-8).
bool IsUsableName(std::string_view name);

// `name`, which has a directory part, taken from the current directory: absolute, and without
// "." and ".." parts; nullopt with the reason when the current directory cannot be found.
std::optional<NativePath> AbsolutePath(std::string_view name, std::string& problem);

// True when something of that name exists (a symbolic link counts, wherever it points).
bool Exists(const NativePath& path);

// The names in the folder, none when it cannot be listed.
std::vector<std::string> NamesIn(const NativePath& folder);

// Creates the folder and those above it that are missing; a failure shows in the save that needs it.
void CreateDirectories(const NativePath& folder);

}  // namespace morvane::profile
