// What a person is told when a save is refused for a journal in its way: the same words on every
// system.
#pragma once

#include <string>
#include <string_view>

#include "files/native_path.h"

namespace morvane::files {

// The reasons of a save refused for what it found at the file's name.
inline constexpr const char* kNotARegularFile = "it is not a regular file";
inline constexpr const char* kReadOnlyFile = "the file is read-only";
inline constexpr const char* kDanglingLink = "it is a symbolic link to a file that does not exist";

// A journal of an interrupted save by `writer`, which this user may not read.
std::string UnreadableJournalReason(const NativePath& journal, std::string_view writer);

// A journal larger than any journal Morvane writes: not Morvane's to read, nor to remove.
std::string OversizedJournalReason(const NativePath& journal);

// A journal whose first line, `formatLine`, names a format this Morvane does not know.
std::string OtherFormatJournalReason(const NativePath& journal, std::string_view formatLine);

}  // namespace morvane::files
