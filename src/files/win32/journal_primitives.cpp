// The primitives of a save in place's journal on Win32: its creation sharing only its reading, the
// look that finds one and tells whether it may be Morvane's, its dates by the system time, and
// its folder.
#include <windows.h>

#include "files/file_primitives.h"
#include "files/win32/system_file.h"

namespace morvane::files {
namespace {

using win32::AsHandle;
using win32::AsSystemFile;
using win32::Handle;
using win32::kShareAll;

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
    const Handle opened(CreateFileW(folder.wide().c_str(), FILE_ADD_FILE, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return opened.valid();
}

bool SomethingForeignAt(const NativePath& path, SystemFile) {
    const std::wstring& wide = path.wide();
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return true;
    // A live journal, which its save holds sharing only its reading, cannot be opened so: it is
    // Morvane's.
    const Handle named(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!named.valid()) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    return !GetFileInformationByHandle(named.get(), &info) || info.nNumberOfLinks != 1;
}

std::optional<FoundJournal> FindJournal(const NativePath& path, SystemFile) {
    const std::wstring& wide = path.wide();
    const auto open = [&](DWORD access, DWORD share) {
        return AsSystemFile(CreateFileW(wide.c_str(), access, share, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    };
    // A running save holds its journal sharing only its reading, so a look that would not share
    // its writing fails for it; such a journal is read by a look that shares everything. Sharing
    // its deletion, so that a save that ends meanwhile can remove it.
    FoundJournal found;
    found.file.Reset(open(GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE));
    if (!found.file.valid() && GetLastError() == ERROR_SHARING_VIOLATION) {
        found.held = true;
        found.file.Reset(open(GENERIC_READ, kShareAll));
    } else if (!found.file.valid() && GetLastError() == ERROR_ACCESS_DENIED) {
        // One that this user may read but not remove is still looked at.
        found.file.Reset(open(GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE));
    }
    const auto facts = found.file.valid() ? FactsOf(found.file.get()) : std::nullopt;
    if (!facts || !facts->plain || facts->links != 1) return std::nullopt;
    found.facts = *facts;
    return found;
}

bool BornAfter(SystemFile, const FileStamp&) { return false; }

bool IsTheJournalledFile(const FileFacts& file, const SaveJournal& journal) {
    return file.volume == journal.volume && file.index == journal.fileId;
}

int CreateJournalFile(const NativePath& path, SystemFile, OpenFile& journal) {
    journal.Reset();
    const std::wstring& wide = path.wide();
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
    return fault::Attempt(step, [&] { return DeleteFileW(path.wide().c_str()) != 0; });
}

}  // namespace morvane::files
