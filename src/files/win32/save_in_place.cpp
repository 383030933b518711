// Win32 update in place: the journal of the overwritten bytes flushed, then the file's tail.
#include "files/save_in_place.h"

#include <windows.h>

#include <chrono>
#include <exception>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "files/reasons.h"
#include "files/save_journal.h"
#include "files/save_names.h"
#include "files/save_recovery.h"
#include "files/win32/save.h"
#include "files/win32/system_file.h"

namespace morvane::files::win32 {
namespace {

using fault::Operation;

// The journal file while the save needs it; removed when the save is given up before the file
// changed, and kept for the next start when the file could not be put back.
class JournalFile {
public:
    ~JournalFile() {
        if (keep_ || path_.empty()) return;
        file_.Close();
        DeleteFileW(path_.c_str());
    }
    DWORD Write(const NativePath& journal, const JournalBytes& bytes, HANDLE file) {
        const std::wstring path = Wide(journal.utf8());
        WaitPastTheChangeOf(file);
        DWORD error = fault::Attempt(Operation::CreateJournal, [&] {
            // Shared for reading only: a read that meets it reads the old bytes it holds, while
            // no recovery or clean-up, which would share its writing, can take it.
            file_.Reset(CreateFileW(path.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN,
                                    nullptr));
            return file_.valid();
        });
        if (error) return error;
        path_ = path;
        error = DateAfter(file);
        if (!error) error = WriteAt(file_.get(), 0, bytes.pieces(), Operation::WriteJournal);
        if (!error) error = files::FlushFile(AsSystemFile(file_.get()), Operation::FlushJournal);
        // A journal whose name a power cut could take would be lost with it.
        if (!error) error = FlushDirectory(journal.parent());
        // What was written of it goes at once: the save may try another place.
        if (error) {
            file_.Close();
            DeleteFileW(path_.c_str());
            path_.clear();
        }
        return error;
    }
    void KeepForRecovery() { keep_ = true; }

    // Makes the journal's time of last write later than the file's last change, so that whatever a
    // crash leaves of the journal from now on proves the file untouched, until the file's first
    // write moves its change time past it. A change within the clock's last tick is waited out.
    // A journal made within a tick of the file's last change could carry that change's time: the
    // clock is let pass it first, so that even the empty journal a crash may leave right after its
    // creation is dated after the file.
    static void WaitPastTheChangeOf(HANDLE file) {
        // Hundreds of nanoseconds: a tick of the clock that Windows dates files by, and more than
        // one of the coarse clock that Wine's Linux dates them by.
        constexpr std::int64_t kTick = 160'000;
        const auto changed = StampOf(file);
        if (!changed) return;
        for (int attempt = 0; attempt < 100; ++attempt) {
            FILETIME now{};
            GetSystemTimeAsFileTime(&now);
            const auto at = static_cast<std::int64_t>((std::uint64_t{now.dwHighDateTime} << 32) |
                                                      now.dwLowDateTime);
            if (at > changed->changed + kTick) return;
            Pause(std::chrono::milliseconds(1));
        }
    }

    DWORD DateAfter(HANDLE file) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const auto journal = StampOf(file_.get());
            const auto changed = StampOf(file);
            if (!journal || !changed) return GetLastError();
            if (UntouchedByItsSave(*changed, *journal)) return 0;
            Pause(std::chrono::milliseconds(1));
            FILETIME now{};
            GetSystemTimeAsFileTime(&now);
            if (!SetFileTime(file_.get(), nullptr, nullptr, &now)) return GetLastError();
        }
        return ERROR_TIMEOUT;
    }
    void Remove() {
        keep_ = true;
        file_.Close();
        fault::Attempt(Operation::RemoveJournal, [&] { return DeleteFileW(path_.c_str()) != 0; });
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
DWORD WriteJournal(JournalFile& journalFile, const NativePath& target, HANDLE file,
                   const FileIdentity& identity, bool besideAllowed, const JournalBytes& bytes,
                   std::string& why) {
    const NativePath state = StateDirectory();
    // A state directory just made is made durable in its parent, before a journal goes in it.
    if (CreateDirectoryW(Wide(state.utf8()).c_str(), nullptr)) {
        if (const DWORD error = FlushDirectory(state.parent())) return error;
    }
    const DWORD error =
        journalFile.Write(JournalInStateDirectory(identity.volume, identity.index), bytes, file);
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
    return journalFile.Write(beside, bytes, file);
}

}  // namespace

WriteResult UpdateInPlace(const NativePath& target, HANDLE file, const FileIdentity& identity,
                          std::span<const std::string_view> pieces, bool journalBeside) {
    const auto asOpened = StampOf(file);
    if (!asOpened) return SystemFailure(GetLastError());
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
    DWORD error = fault::Attempt(Operation::ReadOldBytes, [&] {
        const auto difference = FirstDifference(read, journal.oldLength, pieces);
        if (!difference) return false;
        journal.offset = difference->offset;
        journal.headDigest = difference->headDigest;
        const auto tail =
            read(journal.offset, static_cast<std::size_t>(journal.oldLength - journal.offset));
        if (tail) journal.oldTail = std::string(*tail);
        return tail.has_value();
    });
    // A file cut since the save opened it is read again by the caller, who saves what remains.
    if (error == static_cast<DWORD>(kChangedWhileRead)) return FileChangedFailure();
    if (error) return SystemFailure(error);
    if (journal.offset == journal.newLength && journal.newLength == journal.oldLength) {
        return WriteResult::Success();
    }
    const std::vector<std::string_view> tail = TailOf(pieces, journal.offset);
    journal.newTailDigest = DigestOf(tail);

    JournalFile journalFile;
    std::string why;
    // A journal in the way may be one that a save left as it ended: put right and tried again; one
    // that a running save holds is waited for, a while.
    const JournalBytes bytes = EncodeJournal(journal, tail);
    const auto deadline = Now() + kJournalWait;
    while ((error = WriteJournal(journalFile, target, file, identity, journalBeside, bytes, why)) ==
               ERROR_FILE_EXISTS &&
           why.empty() && Now() < deadline) {
        ReplayJournals(target);
        Pause(std::chrono::milliseconds(10));
    }
    if (!why.empty()) return WriteResult::Failure(why);
    if (error == ERROR_FILE_EXISTS) return WriteResult::Failure(kSaveUnderWay);
    if (error) return SystemFailure(error);

    // The journal's flush took long enough for another program to save meanwhile, by a rename of
    // its own over the name or by a write: a last look, before the file's first byte changes,
    // keeps its work.
    if (!StillNamesFile(Wide(target.utf8()), *asOpened, file)) return FileChangedFailure();
    error = WriteAt(file, journal.offset, tail, Operation::WriteInPlace);
    if (!error)
        error = files::SetLength(AsSystemFile(file), journal.newLength, Operation::Truncate);
    if (!error) error = files::FlushFile(AsSystemFile(file), Operation::FlushInPlace);
    if (error) {
        if (!PutBack(AsSystemFile(file), journal, 0)) journalFile.KeepForRecovery();
        return SystemFailure(error);
    }
    journalFile.Remove();
    return WriteResult::Success();
}

}  // namespace morvane::files::win32

namespace morvane::files {

WriteResult UpdateInPlace(const NativePath& target, SystemFile file, const FileFacts& facts,
                          std::span<const std::string_view> pieces) {
    const HANDLE handle = win32::AsHandle(file);
    const auto identity = win32::IdentityOf(handle);
    if (!identity) return SystemFailure(GetLastError());
    return win32::UpdateInPlace(target, handle, *identity, pieces, facts.links != 1);
}

}  // namespace morvane::files
