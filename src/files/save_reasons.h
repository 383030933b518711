// What a person is told when a save is refused for a journal in its way: the same words on every
// system.
#pragma once

#include <string>
#include <string_view>

#include "files/native_path.h"

namespace morvane::files {

// A journal of an interrupted save by `writer`, which this user may not read.
std::string UnreadableJournalReason(const NativePath& journal, std::string_view writer);

// A journal larger than any journal Morvane writes: not Morvane's to read, nor to remove.
std::string OversizedJournalReason(const NativePath& journal);

// A journal whose first line, `formatLine`, names a format this Morvane does not know.
std::string OtherFormatJournalReason(const NativePath& journal, std::string_view formatLine);

}  // namespace morvane::files
