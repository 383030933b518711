// The primitives of a save in place's journal on Win32: its creation sharing only its reading, its
// dates by the system time, its folder and its last look at the file.
#include <windows.h>

#include "files/file_primitives.h"
#include "files/win32/system_file.h"

namespace morvane::files {
namespace {

using win32::AsHandle;
using win32::AsSystemFile;
using win32::Handle;
using win32::Wide;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

std::uint32_t ThisUser() { return 0; }

bool ClockIsPast(std::int64_t changed) {
    // Hundreds of nanoseconds: a tick of the clock that Windows dates files by, and more than one
    // of the coarse clock that Wine's Linux dates them by.
    constexpr std::int64_t kTick = 160'000;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const auto at =
        static_cast<std::int64_t>((std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime);
    return at > changed + kTick;
}

int TimeoutError() { return ERROR_TIMEOUT; }

int TouchWriteTime(SystemFile file) {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return SetFileTime(AsHandle(file), nullptr, nullptr, &now) ? 0
                                                               : static_cast<int>(GetLastError());
}

bool FolderTakesNewFiles(const NativePath& folder) {
    const Handle opened(CreateFileW(Wide(folder.utf8()).c_str(), FILE_ADD_FILE, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return opened.valid();
}

bool SomethingForeignAt(const NativePath& path, SystemFile) {
    const std::wstring wide = Wide(path.utf8());
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return true;
    // A live journal, which its save holds sharing only its reading, cannot be opened so: it is
    // Morvane's.
    const Handle named(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!named.valid()) return false;
    const auto identity = win32::IdentityOf(named.get());
    return !identity || identity->links != 1;
}

int MakeOwnFolderDurably(const NativePath& folder) {
    const std::wstring wide = Wide(folder.utf8());
    if (CreateDirectoryW(wide.c_str(), nullptr)) {
        return static_cast<int>(win32::FlushDirectory(folder.parent()));
    }
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    const bool folderThere =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    return error == ERROR_ALREADY_EXISTS && folderThere ? 0 : static_cast<int>(error);
}

int CreateJournalFile(const NativePath& path, SystemFile, OpenFile& journal) {
    journal.Reset();
    const std::wstring wide = Wide(path.utf8());
    return fault::Attempt(fault::Operation::CreateJournal, [&] {
        journal.Reset(AsSystemFile(CreateFileW(wide.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                                               FILE_SHARE_READ, nullptr, CREATE_NEW,
                                               FILE_ATTRIBUTE_HIDDEN, nullptr)));
        return journal.valid();
    });
}

int RemoveJournalFile(OpenFile& journal, const NativePath& path,
                      std::optional<fault::Operation> step) {
    journal.Reset();
    return fault::Attempt(step, [&] { return DeleteFileW(Wide(path.utf8()).c_str()) != 0; });
}

std::string WhyTakenCannotBeGivenBack(SystemFile, const TakenByWrites&) { return {}; }

}  // namespace morvane::files
