// The file layer's primitives on Win32: handles, the sharing a save holds, renames by handle.
#include "files/file_primitives.h"

#include <windows.h>

#include "files/win32/system_file.h"

namespace morvane::files {
namespace {

using win32::AsHandle;
using win32::AsSystemFile;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A plain file of one link: neither a link nor any other reparse point, nor a folder.
bool PlainWithOneLink(const FileFacts& facts) { return facts.plain && facts.links == 1; }

}  // namespace

bool CloseFile(SystemFile file) { return CloseHandle(AsHandle(file)) != 0; }

std::optional<FileFacts> FactsOf(SystemFile file) {
    const auto identity = win32::IdentityOf(AsHandle(file));
    const auto stamp = identity ? win32::StampOf(AsHandle(file)) : std::nullopt;
    if (!stamp) return std::nullopt;
    FileFacts facts;
    facts.volume = identity->volume;
    facts.index = identity->index;
    facts.size = identity->size;
    facts.links = identity->links;
    facts.plain =
        !(identity->attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) &&
        GetFileType(AsHandle(file)) == FILE_TYPE_DISK;
    facts.stamp = *stamp;
    return facts;
}

std::optional<FileStamp> CurrentStamp(const NativePath& path) {
    const win32::Handle file(CreateFileW(win32::Wide(path.utf8()).c_str(), FILE_READ_ATTRIBUTES,
                                         kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                         nullptr));
    return file.valid() ? win32::StampOf(file.get()) : std::nullopt;
}

std::optional<NativePath> FileThePathLeadsTo(const NativePath& path) {
    const win32::Handle file(CreateFileW(win32::Wide(path.utf8()).c_str(), FILE_READ_ATTRIBUTES,
                                         kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                         nullptr));
    return file.valid() ? win32::FinalPathOf(file.get()).value_or(path) : path;
}

OpenFile OpenToLookAt(const NativePath& path, bool& missing) {
    OpenFile file(
        AsSystemFile(CreateFileW(win32::Wide(path.utf8()).c_str(), FILE_READ_ATTRIBUTES, kShareAll,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
    missing = !file.valid() && GetLastError() == ERROR_FILE_NOT_FOUND;
    return file;
}

OpenFile OpenToPutBack(const NativePath& path) {
    return OpenFile(AsSystemFile(CreateFileW(win32::Wide(path.utf8()).c_str(),
                                             GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
}

std::optional<FoundJournal> FindJournal(const NativePath& path, SystemFile) {
    const std::wstring wide = win32::Wide(path.utf8());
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
    if (!facts || !PlainWithOneLink(*facts)) return std::nullopt;
    found.facts = *facts;
    return found;
}

bool BornAfter(SystemFile, const FileStamp&) { return false; }

bool IsTheJournalledFile(const FileFacts& file, const SaveJournal& journal) {
    return file.volume == journal.volume && file.index == journal.fileId;
}

OpenFile OpenUnheldLeftover(const NativePath& path) {
    // A save holds its own without sharing from creation to end.
    OpenFile file(
        AsSystemFile(CreateFileW(win32::Wide(path.utf8()).c_str(), GENERIC_READ | DELETE, 0,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr)));
    const auto facts = file.valid() ? FactsOf(file.get()) : std::nullopt;
    if (!facts || !PlainWithOneLink(*facts)) file.Reset();
    return file;
}

void RemoveHeld(SystemFile file, const NativePath&) { win32::RemoveWhenClosed(AsHandle(file)); }

bool MoveHeldInto(SystemFile file, const NativePath&, const NativePath& to) {
    return win32::RenameHeld(AsHandle(file), to, false) == 0;
}

bool ReadAt(SystemFile file, std::uint64_t offset, std::size_t length, std::string& out) {
    return win32::ReadAt(AsHandle(file), offset, length, out);
}

int WriteAt(SystemFile file, std::uint64_t offset, std::span<const std::string_view> pieces,
            std::optional<fault::Operation> step) {
    return static_cast<int>(win32::WriteAt(AsHandle(file), offset, pieces, step));
}

int SetLength(SystemFile file, std::uint64_t length, std::optional<fault::Operation> step) {
    return fault::Attempt(step, [&] { return win32::SetLength(AsHandle(file), length); });
}

int FlushFile(SystemFile file, std::optional<fault::Operation> step) {
    return fault::Attempt(step, [&] { return FlushFileBuffers(AsHandle(file)) != 0; });
}

int FlushFolder(const NativePath& folder) {
    return static_cast<int>(win32::FlushDirectory(folder));
}

TakenByWrites TakenBySave(SystemFile, const SaveJournal&, std::uint32_t) { return {}; }

int GiveBack(SystemFile, const TakenByWrites&) { return 0; }

}  // namespace morvane::files
