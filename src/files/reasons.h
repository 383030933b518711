// What a person is told of a file that cannot be read or saved: the same words on every system.
#pragma once

#include <string>
#include <string_view>

#include "files/native_path.h"

namespace morvane::files {

// What a read or a save found at the file's name, or where it looked.
inline constexpr const char* kNotARegularFile = "it is not a regular file";
inline constexpr const char* kDirectory = "it is a directory";
inline constexpr const char* kReadOnlyFile = "the file is read-only";
inline constexpr const char* kReadOnlyDirectory = "the directory is read-only";
inline constexpr const char* kDanglingLink = "it is a symbolic link to a file that does not exist";
inline constexpr const char* kSaveUnderWay = "another save of the file is under way";
inline constexpr const char* kCurrentDirectoryGone = "the current directory no longer exists";

// What the system refused, as each system's error codes map to it.
enum class Trouble {
    AccessDenied,
    InUse,
    DiskFull,
    NoDirectory,
    NoFile,
    ReadOnlyDisk,
    DiskError,
    ChangedWhileRead,
};
const char* Words(Trouble trouble);

// An error of Morvane's own, in the range that neither system gives its own codes: a file that
// came up shorter than it was while it was read.
inline constexpr int kChangedWhileRead = 0x2000'0001;

// The system's own text of an error that has no words of Morvane's, as a reason reads after a
// colon: its first letter small, without a full stop or a line break at its end.
std::string AsReason(std::string systemText);

// A journal of an interrupted save by `writer`, which this user may not read.
std::string UnreadableJournalReason(const NativePath& journal, std::string_view writer);

// A journal larger than any journal Morvane writes: not Morvane's to read, nor to remove.
std::string OversizedJournalReason(const NativePath& journal);

// A journal that does not decode, beside a file that its save may have touched.
std::string DamagedJournalReason(const NativePath& journal);

// A journal whose first line, `formatLine`, names a format this Morvane does not know.
std::string OtherFormatJournalReason(const NativePath& journal, std::string_view formatLine);

}  // namespace morvane::files
