// The names of what a save leaves beside its file or in the state directory while it runs: the
// same on every system.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/native_path.h"

namespace morvane::files {

// The folder that holds `file`, where its save's temporary files and journal beside it lie: the
// current one for a bare name.
NativePath FolderOf(const NativePath& file);

// The name prefix of a save's temporary files beside `target`; what follows it tells them apart.
std::string TemporaryPrefix(const NativePath& target);

// The one name of a replacement's temporary file beside `target` while its bytes are written, and
// the one once they are flushed: a start finds what a crash left by these names alone, without
// listing the folder, and a save takes a name only while no other save holds it.
NativePath WritingTemporary(const NativePath& target);
NativePath CompleteTemporary(const NativePath& target);

// What a name in the file's folder is, given the prefix: a temporary file still being written (or
// given up), one whose bytes are complete, or none of a save's. The names of 0.5.0, which added
// the process number ("writing-31", "saved-31") or, on POSIX, six letters or digits (one still
// being written), and of 0.4.0, the process number alone (a complete one), count too.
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
