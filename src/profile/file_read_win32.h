// What a Win32 read records of its file, for the save that follows it.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "profile/file_read.h"

namespace morvane::profile::win32 {

// Which file the open handle is (the volume's serial number and the file's index), its size, its
// time of last write and its change time; nullopt, with the last error set, when the system
// cannot tell.
std::optional<FileStamp> StampOf(HANDLE file);

// True when `path` itself still names a file that stands as `expected` says, and so does the
// open file `held` where one is given: the last look before the file is replaced or overwritten,
// since another program may have put a file of its own in its place meanwhile.
bool StillNamesFile(const std::wstring& path, const FileStamp& expected,
                    HANDLE held = INVALID_HANDLE_VALUE);

}  // namespace morvane::profile::win32
