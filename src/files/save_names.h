// The names of what a save leaves beside its file or in the state directory while it runs: the
// same on every system.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/native_path.h"

namespace morvane::files {

// The name prefix of a save's temporary files beside `target`; what follows it tells them apart.
std::string TemporaryPrefix(const NativePath& target);

// What follows that prefix in the name of a save's temporary file, `id` telling the saves apart:
// while its bytes are written, and once they are flushed.
std::string WritingSuffix(std::string_view id);
std::string CompleteSuffix(std::string_view id);

// What a name in the file's folder is, given the prefix: a temporary file still being written (or
// given up), one whose bytes are complete (a name of 0.4.0, the process number alone, is one), or
// none of a save's.
enum class TemporaryKind { Writing, Complete, Other };
TemporaryKind KindOfTemporary(std::string_view name, std::string_view prefix);

// The two places a journal of a save in place can be: beside the file, named after it, and in
// Morvane's state directory, named by the file's identity (its volume and its inode or file index)
// so that every link and every alias of the file's directory leads to it.
NativePath JournalBeside(const NativePath& target);
NativePath JournalInStateDirectory(std::uint64_t volume, std::uint64_t fileId);
// Both, where a start looks for a journal of the file.
std::array<NativePath, 2> JournalPlaces(const NativePath& target, std::uint64_t volume,
                                        std::uint64_t fileId);

// How a journal names its file: the absolute path in UTF-8.
std::string JournalTarget(const NativePath& file);

}  // namespace morvane::files
