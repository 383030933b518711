// Win32 recovery after a crash: journals replayed, leftover temporary files of dead saves removed.
#include <windows.h>

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files/file_system.h"
#include "files/reasons.h"
#include "files/running_save.h"
#include "files/save_journal.h"
#include "files/save_names.h"
#include "files/win32/save.h"
#include "files/win32/system_file.h"

namespace morvane::files::win32 {
namespace {

// Puts the file right by one journal, last written at `written`; true when the journal has done its
// work and may go. The journal is about the file it names by identity, whatever path its save took
// to reach it: `file` is the file as this start reached it, invalid when there is none.
bool Replay(HANDLE file, const std::optional<FileIdentity>& identity, const std::string& bytes,
            const FileStamp& written) {
    const DecodedJournal decoded = DecodeJournal(bytes);
    // One that does not decode goes where its save cannot have touched the file. (Another file
    // never takes its index: NTFS gives a reused record another sequence number.)
    if (decoded.state == JournalState::Incomplete) {
        const auto stamp = identity ? StampOf(file) : std::nullopt;
        return stamp && UntouchedByItsSave(*stamp, written);
    }
    // Another Morvane's, which only that Morvane can put right.
    if (decoded.state == JournalState::OtherFormat || !identity) return false;
    const SaveJournal* journal = &decoded.journal;
    // Another file has taken the place of the one the journal is about: nothing to put back.
    if (identity->volume != journal->volume || identity->index != journal->fileId) return true;
    std::string buffer;
    const auto state = CompareWithJournal(
        *journal, identity->size,
        [&](std::uint64_t offset, std::size_t length) -> std::optional<std::string_view> {
            if (!ReadAt(file, offset, length, buffer)) return std::nullopt;
            return buffer;
        });
    if (!state) return false;
    return *state != JournalledFile::ToPutBack || PutBack(file, *journal);
}

// What lies under a journal's name, when it may be Morvane's: a plain file of one link, neither a
// link nor any other reparse point. A running save holds its journal sharing only its reading, so
// a look that would not share its writing fails for it: such a journal is `held`, and read by a
// look that shares everything.
struct FoundJournal {
    bool held = false;
    bool oversized = false;  // larger than any journal that Morvane writes: not read
    std::string bytes;
    FileStamp stamp;
};
std::optional<FoundJournal> FindJournal(const NativePath& path) {
    const std::wstring wide = Wide(path.utf8());
    const auto open = [&](DWORD share) {
        return CreateFileW(wide.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    };
    FoundJournal found;
    // Sharing its deletion, so that a save that ends meanwhile can remove it.
    Handle file(open(FILE_SHARE_READ | FILE_SHARE_DELETE));
    if (!file.valid() && GetLastError() == ERROR_SHARING_VIOLATION) {
        found.held = true;
        file.Reset(open(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
    }
    if (!file.valid()) return std::nullopt;
    const auto identity = IdentityOf(file.get());
    if (!identity || identity->links != 1 ||
        (identity->attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
        return std::nullopt;
    }
    const auto stamp = StampOf(file.get());
    if (!stamp) return std::nullopt;
    found.stamp = *stamp;
    found.oversized = identity->size > kMaxJournalBytes;
    if (!found.oversized &&
        !ReadAt(file.get(), 0, static_cast<std::size_t>(identity->size), found.bytes)) {
        return std::nullopt;
    }
    return found;
}

}  // namespace

// Replays and removes the journals of the file at `path` that a crash left, beside it and in the
// state directory under its identity. The identity is asked for without access to the contents,
// which a program holding the file may refuse; read and write access only once a journal is found.
void ReplayJournals(const NativePath& path) {
    const std::wstring wide = Wide(path.utf8());
    const auto open = [&](DWORD access) {
        return CreateFileW(wide.c_str(), access,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    Handle file(open(FILE_READ_ATTRIBUTES));
    const DWORD openError = file.valid() ? DWORD{0} : GetLastError();
    const auto named = file.valid() ? IdentityOf(file.get()) : std::optional<FileIdentity>();
    std::vector<NativePath> journals = {JournalBeside(path)};
    if (named) journals.push_back(JournalInStateDirectory(named->volume, named->index));
    std::optional<FileIdentity> identity;
    bool opened = false;
    for (const NativePath& journal : journals) {
        const auto found = FindJournal(journal);
        if (!found || found->held || found->oversized) continue;
        if (named && !opened) {
            opened = true;
            file.Reset(open(GENERIC_READ | GENERIC_WRITE));
            if (file.valid()) identity = IdentityOf(file.get());
        }
        // The journal beside a file that is gone has nothing left to put back.
        if (openError == ERROR_FILE_NOT_FOUND ||
            Replay(file.get(), identity, found->bytes, found->stamp)) {
            DeleteFileW(Wide(journal.utf8()).c_str());
        }
    }
}

bool PutBack(HANDLE file, const SaveJournal& journal) {
    const std::string_view tail(journal.oldTail);
    return WriteAt(file, journal.offset, std::span(&tail, 1)) == 0 &&
           SetLength(file, journal.oldLength) && FlushFileBuffers(file);
}

std::string WhyAJournalIsInTheWay(const NativePath& target, HANDLE held, const FileIdentity& file) {
    for (const NativePath& journal : JournalPlaces(target, file.volume, file.index)) {
        const auto found = FindJournal(journal);
        if (!found || found->held) continue;
        if (found->oversized) return OversizedJournalReason(journal);
        const DecodedJournal decoded = DecodeJournal(found->bytes);
        if (decoded.state == JournalState::OtherFormat) {
            return OtherFormatJournalReason(journal, decoded.formatLine);
        }
        const auto stamp = StampOf(held);
        if (decoded.state == JournalState::Incomplete &&
            (!stamp || !UntouchedByItsSave(*stamp, found->stamp))) {
            return DamagedJournalReason(journal);
        }
    }
    return {};
}

namespace {

// A temporary file of `target`'s saves that no running save holds (a save holds its own without
// sharing from creation to end), opened for removal, with what its name says it is.
struct Leftover {
    Handle file;
    NativePath path;
    TemporaryKind kind;
    FILETIME written{};
};
std::optional<Leftover> Unheld(const NativePath& path, TemporaryKind kind) {
    Handle file(CreateFileW(Wide(path.utf8()).c_str(), GENERIC_READ | DELETE, 0, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    const auto identity = file.valid() ? IdentityOf(file.get()) : std::nullopt;
    FILETIME written{};
    if (!identity || identity->links != 1 ||
        (identity->attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
        !GetFileTime(file.get(), nullptr, nullptr, &written)) {
        return std::nullopt;
    }
    return Leftover{std::move(file), path, kind, written};
}

// The leftovers under the names that this version's saves give them, looked up by name.
std::vector<Leftover> NamedLeftovers(const NativePath& target) {
    std::vector<Leftover> leftovers;
    for (auto& [path, kind] : {std::pair(WritingTemporary(target), TemporaryKind::Writing),
                               std::pair(CompleteTemporary(target), TemporaryKind::Complete)}) {
        if (auto leftover = Unheld(path, kind)) leftovers.push_back(std::move(*leftover));
    }
    return leftovers;
}

// Every leftover, under the names of 0.4.0 and 0.5.0 too, which only a search of the folder finds.
std::vector<Leftover> AllLeftovers(const NativePath& target) {
    std::vector<Leftover> leftovers;
    const NativePath folder = target.parent();
    const std::string prefix = TemporaryPrefix(target);
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(Wide((folder / (prefix + "*")).utf8()).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return leftovers;
    do {
        const NativePath name = FromWide(found.cFileName);
        const TemporaryKind kind = KindOfTemporary(name.utf8(), prefix);
        if (kind == TemporaryKind::Other) continue;
        if (auto leftover = Unheld(folder / name.utf8(), kind)) {
            leftovers.push_back(std::move(*leftover));
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return leftovers;
}

}  // namespace

void RemoveStaleTemporaries(const NativePath& target) {
    // The file is in its place: every leftover is a save given up or superseded.
    for (Leftover& leftover : NamedLeftovers(target)) RemoveWhenClosed(leftover.file.get());
}

void RemoveTemporariesOfEarlierVersions(const NativePath& target) {
    for (Leftover& leftover : AllLeftovers(target)) RemoveWhenClosed(leftover.file.get());
}

void PutRightTemporaries(const NativePath& target) {
    const std::wstring path = Wide(target.utf8());
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        return RemoveStaleTemporaries(target);
    // Only a file that is not there is missing: one that cannot be reached keeps every leftover.
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return;
    // A file that is missing is rare enough to search its folder for what any version left.
    std::vector<Leftover> leftovers = AllLeftovers(target);
    Leftover* newest = nullptr;
    for (Leftover& leftover : leftovers) {
        if (leftover.kind == TemporaryKind::Complete &&
            (!newest || CompareFileTime(&leftover.written, &newest->written) > 0)) {
            newest = &leftover;
        }
    }
    // A file that another program made meanwhile is kept, and the leftovers stay for a save.
    if (newest && RenameHeld(newest->file.get(), target, false) != 0) return;
    for (Leftover& leftover : leftovers) {
        if (&leftover != newest) RemoveWhenClosed(leftover.file.get());
    }
}

}  // namespace morvane::files::win32

namespace morvane::files {

std::optional<SaveJournal> RunningSave(const NativePath& path) {
    using win32::Handle;
    const Handle file(CreateFileW(win32::Wide(path.utf8()).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    const auto identity = file.valid() ? win32::IdentityOf(file.get()) : std::nullopt;
    if (!identity) return std::nullopt;
    const NativePath target = win32::FinalPathOf(file.get()).value_or(path);
    for (const NativePath& journal : JournalPlaces(target, identity->volume, identity->index)) {
        const auto found = win32::FindJournal(journal);
        if (!found || !found->held || found->oversized) continue;
        DecodedJournal decoded = DecodeJournal(found->bytes);
        if (decoded.state == JournalState::Complete && decoded.journal.volume == identity->volume &&
            decoded.journal.fileId == identity->index) {
            return std::move(decoded.journal);
        }
    }
    return std::nullopt;
}

std::optional<FileStamp> CurrentStamp(const NativePath& path) {
    const win32::Handle file(CreateFileW(win32::Wide(path.utf8()).c_str(), FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.valid() ? win32::StampOf(file.get()) : std::nullopt;
}

void RecoverInterruptedSave(const NativePath& path) {
    // Recovery does what it can: what fails here, even for want of memory, leaves the journal for
    // the next start and the file to the read or save that follows.
    try {
        // Links and junctions are followed as a save follows them: the journals and leftovers of
        // a save lie beside the file that the path leads to.
        const win32::Handle file(CreateFileW(win32::Wide(path.utf8()).c_str(), FILE_READ_ATTRIBUTES,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                             nullptr));
        const NativePath target =
            file.valid() ? win32::FinalPathOf(file.get()).value_or(path) : path;
        win32::ReplayJournals(target);
        win32::PutRightTemporaries(target);
    } catch (const std::exception&) {
        return;
    }
}

}  // namespace morvane::files
