// POSIX update in place: the journal of the overwritten bytes made durable, then the file's tail.
#include "files/save_in_place.h"

#include <sys/file.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <optional>
#include <vector>

#include "files/file_system.h"
#include "files/posix/save.h"
#include "files/posix/system_file.h"
#include "files/reasons.h"
#include "files/save_journal.h"
#include "files/save_names.h"
#include "files/save_recovery.h"

namespace morvane::files::posix {
namespace {

namespace fs = std::filesystem;
using fault::Operation;

// The journal file while the save needs it, locked all along so that no other process's recovery
// replays or removes it; removed when the save is given up before the file changed. Once the file
// has begun to change it is only removed when the file holds either whole state again.
class JournalFile {
public:
    JournalFile() = default;
    ~JournalFile() {
        if (!keep_) Unlink();
    }
    JournalFile(const JournalFile&) = delete;
    JournalFile& operator=(const JournalFile&) = delete;

    // The errno value of making the journal at `path` durable, name included, or 0. It is
    // readable by whom the file of `fileMode` is, whose recovery may have to replay it.
    int Write(const fs::path& path, const JournalBytes& bytes, int file, mode_t fileMode) {
        // Between its creation and the lock, a recovery may have taken the empty file for a torn
        // journal and removed it: then the name is free again, and is taken anew. Only a start
        // that keeps coming in between makes the save give up.
        WaitPastTheChangeOf(file);
        int error = EAGAIN;
        for (int attempt = 0; error == EAGAIN && attempt < 8; ++attempt) {
            error = CreateLocked(path, fileMode);
        }
        if (!error) error = DateAfterTheFile(file);
        if (error) return error;
        if ((error = WriteAt(fd_.get(), 0, bytes.pieces(), Operation::WriteJournal))) {
            return error;
        }
        error = FlushFile(fd_.get(), Operation::FlushJournal);
        return error ? error : FlushDirectory(DirectoryOf(path_));
    }
    void KeepForRecovery() { keep_ = true; }
    // Done with: the file holds one whole state. Left for the next start when it cannot go.
    void Remove() {
        keep_ = true;
        fault::Attempt(Operation::RemoveJournal, [&] { return Unlink(); });
        fd_.Reset();
    }

private:
    // The errno value of creating the journal at `path` and locking it, or 0; EAGAIN when a
    // recovery removed it before the lock.
    int CreateLocked(const fs::path& path, mode_t fileMode) {
        const int error = fault::Attempt(Operation::CreateJournal, [&] {
            fd_.Reset(
                ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            return fd_.valid();
        });
        if (error) return error;  // nothing of ours is there, maybe another save's journal
        path_ = path;
        keep_ = false;
        struct stat st {};
        if (::flock(fd_.get(), LOCK_EX) != 0 || ::fstat(fd_.get(), &st) != 0) return errno;
        // Where the file system keeps no such mode, the journal is only this user's to replay.
        if (const mode_t readers = fileMode & (S_IRGRP | S_IROTH))
            ::fchmod(fd_.get(), 0600 | readers);
        if (st.st_nlink == 0) {
            fd_.Reset();
            keep_ = true;
            return EAGAIN;
        }
        return 0;
    }

    // Makes the journal's time of last write later than the file's last change, so that whatever a
    // crash leaves of the journal from now on proves the file untouched, until the file's first
    // write moves its change time past it. A change within the clock's last tick is waited out.
    // A journal made within a tick of the file's last change could carry that change's time: the
    // clock is let pass it first, so that even the empty journal a crash may leave right after its
    // creation is dated after the file.
    static void WaitPastTheChangeOf(int file) {
        struct stat st {};
        if (::fstat(file, &st) != 0) return;
        // The clock that the file system dates files by.
        for (int attempt = 0; attempt < 100; ++attempt) {
            timespec now{};
            ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
            if (std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec > StampOf(st).changed)
                return;
            Pause(std::chrono::milliseconds(1));
        }
    }

    int DateAfterTheFile(int file) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            struct stat journal {};
            struct stat changed {};
            if (::fstat(fd_.get(), &journal) != 0 || ::fstat(file, &changed) != 0) return errno;
            if (UntouchedByItsSave(StampOf(changed), StampOf(journal))) return 0;
            Pause(std::chrono::milliseconds(1));
            if (::futimens(fd_.get(), nullptr) != 0) return errno;
        }
        return ETIMEDOUT;
    }

    // Removed while still locked, so that no recovery finds it unheld meanwhile; false when the
    // name could not be removed.
    bool Unlink() {
        const bool removed = !fd_.valid() || ::unlink(path_.c_str()) == 0;
        fd_.Reset();
        return removed;
    }

    fs::path path_;
    Descriptor fd_;
    bool keep_ = true;
};

// Whether something that is not a journal of the file `file` describes holds the name `path`.
bool TakenByAnother(const fs::path& path, const struct stat& file) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && !TrustworthyJournal(st, file);
}

// Writes the journal of the file `st` is about where any start that reaches the file finds it; the
// errno value, with a reason where the errno value alone would mislead. A file of one link is only
// reached through its directory, so its journal goes beside it where the directory takes new
// files and the name is free of anything foreign. A file of more links, or one whose directory
// takes no journal, has it in the state directory, named by the file's identity; failing that, a
// file of more links still has it beside this name.
int WriteJournal(JournalFile& journalFile, const fs::path& target, int fd, const struct stat& st,
                 const SaveJournal& journal, const JournalBytes& bytes, std::string& why) {
    const fs::path beside = JournalBeside(target.string()).utf8();
    const bool besideTaken =
        !DirectoryTakesNewFiles(DirectoryOf(target)) || TakenByAnother(beside, st);
    if (st.st_nlink == 1 && !besideTaken) return journalFile.Write(beside, bytes, fd, st.st_mode);
    const fs::path state = StateDirectory().utf8();
    // A journal in a directory whose own entry a power cut could take would be lost with it.
    if (const int error = MakeDirectoriesDurably(state, 0700)) {
        if (!besideTaken) return journalFile.Write(beside, bytes, fd, st.st_mode);
        why = "Morvane's state directory, " + state.string() +
              ", where the journal of a save in place goes, cannot be made: " + ErrorText(error);
        return error;
    }
    const fs::path inState =
        JournalInStateDirectory(journal.volume, static_cast<std::uint64_t>(st.st_ino)).utf8();
    const int error = journalFile.Write(inState, bytes, fd, st.st_mode);
    if (error == EEXIST && TakenByAnother(inState, st)) {
        why = "the name that its journal needs, " + inState.string() +
              ", is taken by something that is not Morvane's";
    }
    // A state directory of another user's, as one made by a command run with sudo leaves it.
    if (error == EACCES || error == EPERM) {
        if (!besideTaken) return journalFile.Write(beside, bytes, fd, st.st_mode);
        why = "Morvane's state directory, " + state.string() +
              ", where the journal of a save in place goes, cannot be written: " + ErrorText(error);
    }
    return error;
}

}  // namespace

WriteResult UpdateInPlace(const fs::path& target, int fd, const struct stat& st,
                          std::span<const std::string_view> pieces) {
    SaveJournal journal;
    journal.target = JournalTarget(target.string());
    journal.volume = VolumeOf(fd, st);
    journal.fileId = static_cast<std::uint64_t>(st.st_ino);
    journal.oldLength = static_cast<std::uint64_t>(st.st_size);
    journal.newLength = TotalSize(pieces);
    std::string buffer;
    const ReadFileBytes read = [&](std::uint64_t offset,
                                   std::size_t length) -> std::optional<std::string_view> {
        if (!ReadAt(fd, static_cast<off_t>(offset), length, buffer)) return std::nullopt;
        return buffer;
    };
    int error = fault::Attempt(Operation::ReadOldBytes, [&] {
        const auto difference = FirstDifference(read, journal.oldLength, pieces);
        if (!difference) return false;
        journal.offset = difference->offset;
        journal.headDigest = difference->headDigest;
        return ReadAt(fd, static_cast<off_t>(journal.offset),
                      static_cast<std::size_t>(journal.oldLength - journal.offset),
                      journal.oldTail);
    });
    // A file cut since the save opened it is read again by the caller, who saves what remains.
    if (error == kChangedWhileRead) return FileChangedFailure();
    if (error) return SystemFailure(error);
    if (journal.offset == journal.newLength && journal.newLength == journal.oldLength) {
        return WriteResult::Success();
    }
    const StrippedByWrites stripped(fd, st);
    if (std::string why = stripped.WhyNotRestorable(fd); !why.empty()) {
        return WriteResult::Failure(why);
    }
    // A crash after the first write leaves the file without them: the journal gives them back.
    journal.mode = static_cast<std::uint32_t>(stripped.mode());
    journal.capability = stripped.capability();
    // Trying the file capabilities moves the change time: the last look before the overwrite
    // expects the file as it was opened in all else.
    FileStamp expected = StampOf(st);
    struct stat tried {};
    if (::fstat(fd, &tried) != 0) return SystemFailure(errno);
    expected.changed = StampOf(tried).changed;
    const std::vector<std::string_view> tail = TailOf(pieces, journal.offset);
    journal.newTailDigest = DigestOf(tail);

    JournalFile journalFile;
    std::string why;
    const JournalBytes journalBytes = EncodeJournal(journal, tail);
    // A journal in the way may be one that a start holds for a moment, or one a save left as it
    // ended: put right and tried again; one that a running save holds is waited for, a while.
    const auto deadline = Now() + kJournalWait;
    while ((error = WriteJournal(journalFile, target, fd, st, journal, journalBytes, why)) &&
           (error == EEXIST || error == EAGAIN) && why.empty() && Now() < deadline) {
        ReplayJournals(target.string());
        Pause(std::chrono::milliseconds(10));
    }
    if (error) {
        if (!why.empty()) return WriteResult::Failure(why);
        return WriteResult::Failure(error == EEXIST || error == EAGAIN ? kSaveUnderWay
                                                                       : ErrorText(error));
    }
    // The journal's flush took long enough for another program to save meanwhile, by a rename of
    // its own over the name or by a write: a last look, before the file's first byte changes,
    // keeps its work.
    if (!StillNamesFile(target, fd, expected)) return FileChangedFailure();
    error = WriteAt(fd, static_cast<off_t>(journal.offset), tail, Operation::WriteInPlace);
    if (!error) error = SetLength(fd, journal.newLength, Operation::Truncate);
    if (!error) error = stripped.Restore(fd);
    if (!error) error = FlushFile(fd, Operation::FlushInPlace);
    if (error) {
        if (!PutBack(fd, journal, ::geteuid())) journalFile.KeepForRecovery();
        stripped.Restore(fd);
        return SystemFailure(error);
    }
    journalFile.Remove();
    return WriteResult::Success();
}

}  // namespace morvane::files::posix

namespace morvane::files {

WriteResult UpdateInPlace(const NativePath& target, SystemFile file, const FileFacts& facts,
                          std::span<const std::string_view> pieces) {
    const int fd = static_cast<int>(file);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return SystemFailure(errno);
    if (posix::StampOf(st) != facts.stamp) return FileChangedFailure();
    return posix::UpdateInPlace(target.utf8(), fd, st, pieces);
}

}  // namespace morvane::files
