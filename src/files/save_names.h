// The names of what a save leaves beside its file or in the state directory while it runs: the
// same on every system.
#pragma once

#include <cstdint>
#include <string>

#include "files/native_path.h"

namespace morvane::files {

// The name prefix of a save's temporary files beside `target`; what follows it tells them apart.
std::string TemporaryPrefix(const NativePath& target);

// The two places a journal of a save in place can be: beside the file, named after it, and in
// Morvane's state directory, named by the file's identity (its volume and its inode or file index)
// so that every link and every alias of the file's directory leads to it.
NativePath JournalBeside(const NativePath& target);
NativePath JournalInStateDirectory(std::uint64_t volume, std::uint64_t fileId);

// How a journal names its file: the absolute path in UTF-8.
std::string JournalTarget(const NativePath& file);

}  // namespace morvane::files
