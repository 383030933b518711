// The parts of a Win32 save that live in a file of their own: the update in place behind its
// journal, and what a start puts right after a crash.
#pragma once

#include <windows.h>

#include <span>
#include <string>
#include <string_view>

#include "profile/win32_file.h"
#include "profile/write_result.h"

namespace morvane::profile::win32 {

// Rewrites the open file from its first changed byte on, after a journal of the bytes it
// overwrites has been flushed: in the state directory, else beside the file where `journalBeside`
// (its folder takes new files).
WriteResult UpdateInPlace(const NativePath& target, HANDLE file, const FileIdentity& identity,
                          std::span<const std::string_view> pieces, bool journalBeside);

// Why `target` (the file `file`) may not be saved: a journal that a crash left, which this
// Morvane cannot replay and must not remove. Empty when there is none.
std::string WhyAJournalIsInTheWay(const NativePath& target, const FileIdentity& file);

// Removes the temporary files of `target`'s saves that no running save holds open.
void RemoveStaleTemporaries(const NativePath& target);

}  // namespace morvane::profile::win32
