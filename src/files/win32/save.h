// The part of a Win32 save that lives in a file of its own: the update in place behind its
// journal.
#pragma once

#include <windows.h>

#include <span>
#include <string>
#include <string_view>

#include "files/save_journal.h"
#include "files/win32/system_file.h"
#include "files/write_result.h"

namespace morvane::files::win32 {

// Rewrites the open file from its first changed byte on, after a journal of the bytes it
// overwrites has been flushed: in the state directory, else beside the file where `journalBeside`
// (its folder takes new files).
WriteResult UpdateInPlace(const NativePath& target, HANDLE file, const FileIdentity& identity,
                          std::span<const std::string_view> pieces, bool journalBeside);

}  // namespace morvane::files::win32
