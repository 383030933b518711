// What a Win32 read records of its file, for the save that follows it.
#pragma once

#include <windows.h>

#include <optional>

#include "profile/file_read.h"

namespace morvane::profile::win32 {

// Which file the open handle is (the volume's serial number and the file's index), its size and
// its time of last write; nullopt, with the last error set, when the system cannot tell.
std::optional<FileStamp> StampOf(HANDLE file);

}  // namespace morvane::profile::win32
