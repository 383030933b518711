// POSIX update in place: the journal of the overwritten bytes made durable, then the file's tail.
#include <sys/file.h>

#include <algorithm>
#include <vector>

#include "profile/file_system.h"
#include "profile/posix_file.h"
#include "profile/save_journal.h"
#include "profile/save_posix.h"

namespace morvane::profile::posix {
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

    // The errno value of making the journal at `path` durable, name included, or 0.
    int Write(const fs::path& path, const JournalBytes& bytes) {
        int error = Failure(Operation::CreateJournal, [&] {
            fd_.Reset(
                ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            return fd_.valid();
        });
        if (error) return error;  // nothing of ours is there, maybe another save's journal
        path_ = path;
        keep_ = false;
        // Between its creation and the lock, a recovery may have taken the empty file for a torn
        // journal and removed it: then the name is free again, and this one no journal.
        struct stat st {};
        if (::flock(fd_.get(), LOCK_EX) != 0 || ::fstat(fd_.get(), &st) != 0) return errno;
        if (st.st_nlink == 0) {
            fd_.Reset();
            keep_ = true;
            return EAGAIN;
        }
        if ((error = WriteAt(fd_.get(), 0, bytes.pieces(), Operation::WriteJournal))) {
            return error;
        }
        error = Failure(Operation::FlushJournal, [&] { return ::fsync(fd_.get()) == 0; });
        return error ? error : FlushDirectory(DirectoryOf(path_));
    }
    void KeepForRecovery() { keep_ = true; }
    // Done with: the file holds one whole state. Left for the next start when it cannot go.
    void Remove() {
        keep_ = true;
        if (fault::Inject(Operation::RemoveJournal) == 0) Unlink();
        fd_.Reset();
    }

private:
    // Removed while still locked, so that no recovery finds it unheld meanwhile.
    void Unlink() {
        if (fd_.valid()) ::unlink(path_.c_str());
        fd_.Reset();
    }

    fs::path path_;
    Descriptor fd_;
    bool keep_ = true;
};

// Whether something that is not one of this user's journals holds the name `path`.
bool TakenByAnother(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && !TrustworthyJournal(st);
}

// Writes the journal of the file `st` is about where any start that reaches the file finds it; the
// errno value, with a reason where the errno value alone would mislead. A file of one link is only
// reached through its directory, so its journal goes beside it where the directory takes new
// files and the name is free of anything foreign. A file of more links, or one whose directory
// takes no journal, has it in the state directory, named by the file's identity; failing that, a
// file of more links still has it beside this name.
int WriteJournal(JournalFile& journalFile, const fs::path& target, const struct stat& st,
                 const JournalBytes& bytes, std::string& why) {
    const fs::path beside = JournalBeside(target);
    const bool besideTaken = !DirectoryTakesNewFiles(DirectoryOf(target)) || TakenByAnother(beside);
    if (st.st_nlink == 1 && !besideTaken) return journalFile.Write(beside, bytes);
    std::error_code ec;
    const fs::path state = StateDirectory().utf8();
    if (fs::create_directories(state, ec)) fs::permissions(state, fs::perms::owner_all, ec);
    if (ec) {
        if (!besideTaken) return journalFile.Write(beside, bytes);
        why = "Morvane's state directory, " + state.string() +
              ", where the journal of a save in place goes, cannot be made: " + ec.message();
        return ec.value();
    }
    const fs::path inState = JournalInStateDirectory(st);
    const int error = journalFile.Write(inState, bytes);
    if (error == EEXIST && TakenByAnother(inState)) {
        why = "the name that its journal needs, " + inState.string() +
              ", is taken by something that is not Morvane's";
    }
    return error;
}

}  // namespace

WriteResult UpdateInPlace(const fs::path& target, int fd, const struct stat& st,
                          std::span<const std::string_view> pieces) {
    SaveJournal journal;
    journal.target = JournalTarget(target.string());
    journal.volume = static_cast<std::uint64_t>(st.st_dev);
    journal.fileId = static_cast<std::uint64_t>(st.st_ino);
    journal.oldLength = static_cast<std::uint64_t>(st.st_size);
    journal.newLength = TotalSize(pieces);
    // Read, not mapped: a file that another writer cuts meanwhile reads short instead of faulting.
    std::string buffer;
    const ReadFileBytes read = [&](std::uint64_t offset,
                                   std::size_t length) -> std::optional<std::string_view> {
        if (!ReadAt(fd, static_cast<off_t>(offset), length, buffer)) return std::nullopt;
        return buffer;
    };
    int error = Failure(Operation::ReadOldBytes, [&] {
        const auto offset = FirstDifference(read, journal.oldLength, pieces);
        journal.offset = offset.value_or(0);
        return offset && ReadAt(fd, static_cast<off_t>(journal.offset),
                                static_cast<std::size_t>(journal.oldLength - journal.offset),
                                journal.oldTail);
    });
    if (error) return WriteResult::Failure(ErrnoText(error));
    if (journal.offset == journal.newLength && journal.newLength == journal.oldLength) {
        return WriteResult::Success();
    }
    const StrippedByWrites stripped(fd, st);
    if (std::string why = stripped.WhyNotRestorable(fd); !why.empty()) {
        return WriteResult::Failure(why);
    }
    const std::vector<std::string_view> tail = TailOf(pieces, journal.offset);
    journal.newTailDigest = DigestOf(tail);
    journal.headDigest = DigestOfHead(pieces, journal.offset);

    JournalFile journalFile;
    std::string why;
    if ((error = WriteJournal(journalFile, target, st, EncodeJournal(journal), why))) {
        if (!why.empty()) return WriteResult::Failure(why);
        return WriteResult::Failure(error == EEXIST || error == EAGAIN
                                        ? "another save of the file is under way"
                                        : ErrnoText(error));
    }
    // The pieces may be views of a mapping of this very file, whose bytes from the offset on are
    // about to be overwritten: the new tail is gathered first, so no byte is read once it changed.
    std::string newTail;
    newTail.reserve(static_cast<std::size_t>(journal.newLength - journal.offset));
    for (std::string_view piece : tail) newTail.append(piece);
    const std::string_view gathered(newTail);
    // Pieces viewed in a mapping read as zeros where another writer cut the file meanwhile: such a
    // tail is not written, and the caller reads the file again.
    if (DigestOf(std::span(&gathered, 1)) != journal.newTailDigest) {
        return WriteResult::Failure("the file changed while it was being saved");
    }
    const off_t newLength = static_cast<off_t>(journal.newLength);
    error = WriteAt(fd, static_cast<off_t>(journal.offset), std::span(&gathered, 1),
                    Operation::WriteInPlace);
    if (!error)
        error = Failure(Operation::Truncate, [&] { return ::ftruncate(fd, newLength) == 0; });
    if (!error) error = stripped.Restore(fd);
    if (!error) error = Failure(Operation::FlushInPlace, [&] { return ::fsync(fd) == 0; });
    if (error) {
        if (!PutBack(fd, journal)) journalFile.KeepForRecovery();
        stripped.Restore(fd);
        return WriteResult::Failure(ErrnoText(error));
    }
    journalFile.Remove();
    return WriteResult::Success();
}

}  // namespace morvane::profile::posix
