// Win32 update in place behind a journal, and the recovery that a start runs after a crash.
#include <windows.h>

#include <exception>
#include <string>
#include <vector>

#include "profile/file_read_win32.h"
#include "profile/file_system.h"
#include "profile/save_journal.h"
#include "profile/save_reasons.h"
#include "profile/save_win32.h"

namespace morvane::profile::win32 {
namespace {

using fault::Operation;

bool SetLength(HANDLE file, std::uint64_t length) {
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(length);
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

// Gives the open file its old bytes back as the journal holds them, flushed.
bool PutBack(HANDLE file, const SaveJournal& journal) {
    const std::string_view tail(journal.oldTail);
    return WriteAt(file, journal.offset, std::span(&tail, 1)) == 0 &&
           SetLength(file, journal.oldLength) && FlushFileBuffers(file);
}

// The journal file while the save needs it; removed when the save is given up before the file
// changed, and kept for the next start when the file could not be put back.
class JournalFile {
public:
    ~JournalFile() {
        if (keep_ || path_.empty()) return;
        file_.Close();
        DeleteFileW(path_.c_str());
    }
    DWORD Write(const NativePath& journal, const JournalBytes& bytes) {
        const std::wstring path = Wide(journal.utf8());
        DWORD error = Failed(Operation::CreateJournal, [&] {
            file_.Reset(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_HIDDEN, nullptr));
            return file_.valid();
        });
        if (error) return error;
        path_ = path;
        error = WriteAt(file_.get(), 0, bytes.pieces(), Operation::WriteJournal);
        if (!error) {
            error =
                Failed(Operation::FlushJournal, [&] { return FlushFileBuffers(file_.get()) != 0; });
        }
        // What was written of it goes at once: the save may try another place.
        if (error) {
            file_.Close();
            DeleteFileW(path_.c_str());
            path_.clear();
        }
        return error;
    }
    void KeepForRecovery() { keep_ = true; }
    void Remove() {
        keep_ = true;
        file_.Close();
        if (fault::Inject(Operation::RemoveJournal) == 0) DeleteFileW(path_.c_str());
    }

private:
    std::wstring path_;
    Handle file_;
    bool keep_ = false;
};

// Whether something that is not one of Morvane's journals holds the name: a folder, a link or
// another reparse point, a file of more than one link. A live journal, which its save holds
// without sharing, is Morvane's.
bool TakenByAnother(const NativePath& path) {
    const std::wstring wide = Wide(path.utf8());
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return true;
    const Handle file(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid()) return false;
    const auto identity = IdentityOf(file.get());
    return !identity || identity->links != 1;
}

// Writes the journal where any start that reaches the file finds it: in the state directory,
// named by the file's identity; when that directory cannot take it, beside the file where
// `besideAllowed` and nothing foreign holds the name. The error, with a reason where the error
// alone would mislead.
DWORD WriteJournal(JournalFile& journalFile, const NativePath& target, const FileIdentity& identity,
                   bool besideAllowed, const JournalBytes& bytes, std::string& why) {
    const NativePath state = StateDirectory();
    CreateDirectoryW(Wide(state.utf8()).c_str(), nullptr);
    const DWORD error = journalFile.Write(JournalInStateDirectory(identity), bytes);
    if (error != ERROR_ACCESS_DENIED && error != ERROR_PATH_NOT_FOUND) return error;
    if (!besideAllowed) {
        why = "Morvane's state directory, " + state.utf8() +
              ", where the journal of a save in place goes, cannot take it: " + ErrorText(error);
        return error;
    }
    const NativePath beside = JournalBeside(target);
    if (TakenByAnother(beside)) {
        why = "the name that its journal needs, " + beside.utf8() +
              ", is taken by something that is not Morvane's";
        return ERROR_FILE_EXISTS;
    }
    return journalFile.Write(beside, bytes);
}

// Puts the file right by one journal; true when the journal has done its work and may go. The
// journal is about the file it names by identity, whatever path its save took to reach it:
// `file` is the file as this start reached it, invalid when there is none.
bool Replay(HANDLE file, const std::optional<FileIdentity>& identity, const std::string& bytes) {
    const DecodedJournal decoded = DecodeJournal(bytes);
    // Torn while written: the file was not touched yet.
    if (decoded.state == JournalState::Incomplete) return true;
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
// link nor any other reparse point. A save still writing its journal holds it without sharing, so
// this open fails for a live journal.
struct FoundJournal {
    bool oversized = false;  // larger than any journal that Morvane writes: not read
    std::string bytes;
};
std::optional<FoundJournal> FindJournal(const NativePath& path) {
    Handle file(CreateFileW(Wide(path.utf8()).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid()) return std::nullopt;
    const auto identity = IdentityOf(file.get());
    if (!identity || identity->links != 1 ||
        (identity->attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
        return std::nullopt;
    }
    FoundJournal found;
    found.oversized = identity->size > kMaxJournalBytes;
    if (!found.oversized &&
        !ReadAt(file.get(), 0, static_cast<std::size_t>(identity->size), found.bytes)) {
        return std::nullopt;
    }
    return found;
}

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
    if (named) journals.push_back(JournalInStateDirectory(*named));
    std::optional<FileIdentity> identity;
    bool opened = false;
    for (const NativePath& journal : journals) {
        const auto found = FindJournal(journal);
        if (!found || found->oversized) continue;
        if (named && !opened) {
            opened = true;
            file.Reset(open(GENERIC_READ | GENERIC_WRITE));
            if (file.valid()) identity = IdentityOf(file.get());
        }
        // The journal beside a file that is gone has nothing left to put back.
        if (openError == ERROR_FILE_NOT_FOUND || Replay(file.get(), identity, found->bytes)) {
            DeleteFileW(Wide(journal.utf8()).c_str());
        }
    }
}

}  // namespace

std::string WhyAJournalIsInTheWay(const NativePath& target, const FileIdentity& file) {
    for (const NativePath& journal : {JournalBeside(target), JournalInStateDirectory(file)}) {
        const auto found = FindJournal(journal);
        if (!found) continue;
        if (found->oversized) return OversizedJournalReason(journal);
        if (const DecodedJournal decoded = DecodeJournal(found->bytes);
            decoded.state == JournalState::OtherFormat) {
            return OtherFormatJournalReason(journal, decoded.formatLine);
        }
    }
    return {};
}

WriteResult UpdateInPlace(const NativePath& target, HANDLE file, const FileIdentity& identity,
                          std::span<const std::string_view> pieces, bool journalBeside) {
    const auto asOpened = StampOf(file);
    if (!asOpened) return Failure(GetLastError());
    SaveJournal journal;
    journal.target = JournalTarget(target);
    journal.volume = identity.volume;
    journal.fileId = identity.index;
    journal.oldLength = identity.size;
    journal.newLength = TotalSize(pieces);
    std::string buffer;
    const ReadFileBytes read = [&](std::uint64_t offset,
                                   std::size_t length) -> std::optional<std::string_view> {
        if (!ReadAt(file, offset, length, buffer)) return std::nullopt;
        return buffer;
    };
    DWORD error = Failed(Operation::ReadOldBytes, [&] {
        const auto difference = FirstDifference(read, journal.oldLength, pieces);
        if (!difference) return false;
        journal.offset = difference->offset;
        journal.headDigest = difference->headDigest;
        const auto tail =
            read(journal.offset, static_cast<std::size_t>(journal.oldLength - journal.offset));
        if (tail) journal.oldTail = std::string(*tail);
        return tail.has_value();
    });
    if (error) return Failure(error);
    if (journal.offset == journal.newLength && journal.newLength == journal.oldLength) {
        return WriteResult::Success();
    }
    const std::vector<std::string_view> tail = TailOf(pieces, journal.offset);
    journal.newTailDigest = DigestOf(tail);

    JournalFile journalFile;
    std::string why;
    error = WriteJournal(journalFile, target, identity, journalBeside, EncodeJournal(journal), why);
    if (!why.empty()) return WriteResult::Failure(why);
    if (error == ERROR_FILE_EXISTS)
        return WriteResult::Failure("another save of the file is under way");
    if (error) return Failure(error);

    // The journal's flush took long enough for another program to save meanwhile, by a rename of
    // its own over the name or by a write: a last look, before the file's first byte changes,
    // keeps its work.
    if (!StillNamesFile(Wide(target.utf8()), *asOpened, file)) return FileChangedFailure();
    error = WriteAt(file, journal.offset, tail, Operation::WriteInPlace);
    if (!error) {
        error = Failed(Operation::Truncate, [&] { return SetLength(file, journal.newLength); });
    }
    if (!error)
        error = Failed(Operation::FlushInPlace, [&] { return FlushFileBuffers(file) != 0; });
    if (error) {
        if (!PutBack(file, journal)) journalFile.KeepForRecovery();
        return Failure(error);
    }
    journalFile.Remove();
    return WriteResult::Success();
}

void RemoveStaleTemporaries(const NativePath& target) {
    const NativePath folder = target.parent();
    const std::string prefix = TemporaryPrefix(target);
    const std::wstring journal = Wide(prefix + "journal");
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(Wide((folder / (prefix + "*")).utf8()).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring_view name(found.cFileName);
        if (name == journal || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            continue;
        }
        // A save still writing it holds it without sharing, so this open fails for it.
        Handle leftover(CreateFileW(Wide((folder / FromWide(name).utf8()).utf8()).c_str(), DELETE,
                                    0, nullptr, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

}  // namespace morvane::profile::win32

namespace morvane::profile {

void RecoverInterruptedSave(const NativePath& path) {
    // Recovery does what it can: what fails here, even for want of memory, leaves the journal for
    // the next start and the file to the read or save that follows.
    try {
        win32::ReplayJournals(path);
        win32::RemoveStaleTemporaries(path);
    } catch (const std::exception&) {
        return;
    }
}

}  // namespace morvane::profile
