// POSIX recovery after a crash: journals replayed, leftover temporary files of dead saves removed.
#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <exception>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "files/posix/save.h"
#include "files/posix/system_file.h"
#include "files/reasons.h"
#include "files/running_save.h"
#include "files/save_journal.h"
#include "files/save_names.h"

namespace morvane::files::posix {
namespace {

namespace fs = std::filesystem;

// The journals a start looks for, of the file at `target` that `st` describes.
std::array<NativePath, 2> JournalsOf(const fs::path& target, const struct stat& st) {
    return JournalPlaces(target.string(), VolumeOf(target, st),
                         static_cast<std::uint64_t>(st.st_ino));
}

// Opens and locks the journal at `path` of the file that `file` describes when it can be trusted
// and no running save holds it; the name must still be the file locked, since a save that just
// ended may have removed it.
bool OpenJournal(const fs::path& path, const struct stat& file, Descriptor& fd) {
    fd.Reset(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat held {};
    struct stat named {};
    return fd.valid() && ::fstat(fd.get(), &held) == 0 && TrustworthyJournal(held, file) &&
           static_cast<std::uint64_t>(held.st_size) <= kMaxJournalBytes &&
           ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

// An inode number is given again once its file is gone: a file born after the journal was last
// written is another file, whatever its number. Where the file system keeps no birth time, the
// head digest and the lengths are what tell such a file apart.
bool BornAfter(int fd, const struct stat& journal) {
    struct statx born {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &born) != 0 || !(born.stx_mask & STATX_BTIME)) {
        return false;
    }
    const auto& written = journal.st_mtim;
    return born.stx_btime.tv_sec > written.tv_sec ||
           (born.stx_btime.tv_sec == written.tv_sec && born.stx_btime.tv_nsec > written.tv_nsec);
}

// What the save's writes took from the file (now as `st` describes it), as its journal recorded
// them before the first write, added to what it has now. Only what the journal's writer could have
// set itself is taken from the journal: set-id bits from the file's owner or root, capabilities
// from root.
StrippedByWrites TakenBySave(int fd, const struct stat& st, const SaveJournal& journal,
                             uid_t writer) {
    const StrippedByWrites now(fd, st);
    mode_t mode = now.mode();
    if (writer == 0 || writer == st.st_uid) mode |= journal.mode & (S_ISUID | S_ISGID);
    const bool capabilityRecorded = writer == 0 && !journal.capability.empty();
    return StrippedByWrites(mode, st.st_uid,
                            capabilityRecorded ? journal.capability : now.capability());
}

// Puts the file right by one journal, whose owner wrote it; true when the journal has done its
// work and may go. The journal is about the file it names by identity, whatever path its save took
// to reach it: `fd` and `st` are the file as this start reached it, `fd` invalid when there is
// none.
bool Replay(const Descriptor& fd, const struct stat& st, const struct stat& journalSt,
            const std::string& bytes) {
    const DecodedJournal decoded = DecodeJournal(bytes);
    // One that does not decode goes where its save cannot have touched the file: a file changed
    // last before it, or another file, born after it, that was given the same number.
    if (decoded.state == JournalState::Incomplete) {
        return fd.valid() && (UntouchedByItsSave(StampOf(st), StampOf(journalSt)) ||
                              BornAfter(fd.get(), journalSt));
    }
    // Another Morvane's, which only that Morvane can put right.
    if (decoded.state == JournalState::OtherFormat || !fd.valid()) return false;
    const SaveJournal* journal = &decoded.journal;
    // Another file has taken the place of the one the journal is about: nothing to put back. The
    // volume is no part of this: a device number changes with a remount on many file systems, and
    // the head and lengths tell another file on another volume apart.
    if (static_cast<std::uint64_t>(st.st_ino) != journal->fileId ||
        BornAfter(fd.get(), journalSt)) {
        return true;
    }
    std::string buffer;
    const auto state = CompareWithJournal(
        *journal, static_cast<std::uint64_t>(st.st_size),
        [&](std::uint64_t offset, std::size_t length) -> std::optional<std::string_view> {
            if (!ReadAt(fd.get(), static_cast<off_t>(offset), length, buffer)) return std::nullopt;
            return buffer;
        });
    if (!state) return false;
    switch (*state) {
        case JournalledFile::WrittenSince:
            return true;
        case JournalledFile::New:
            // Stopped after its last byte, the save may not have given back what its writes took.
            TakenBySave(fd.get(), st, *journal, journalSt.st_uid).Restore(fd.get());
            return ::fsync(fd.get()) == 0;
        case JournalledFile::ToPutBack:
            return PutBack(fd.get(), *journal, journalSt.st_uid);
    }
    return false;
}

}  // namespace

bool PutBack(int fd, const SaveJournal& journal, uid_t writer) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    // What the save's writes and these strip is given back; the old bytes matter most, so bits
    // that this user may not set again do not keep the journal.
    const StrippedByWrites stripped = TakenBySave(fd, st, journal, writer);
    const std::string_view tail(journal.oldTail);
    if (WriteAt(fd, static_cast<off_t>(journal.offset), std::span(&tail, 1)) != 0 ||
        ::ftruncate(fd, static_cast<off_t>(journal.oldLength)) != 0) {
        return false;
    }
    stripped.Restore(fd);
    return ::fsync(fd) == 0;
}

void ReplayJournals(const fs::path& target) {
    // The file's identity names its journal in the state directory. It is opened for writing only
    // once a journal is found: a read must not look like a write to those who watch the file.
    struct stat named {};
    const bool found = ::lstat(target.c_str(), &named) == 0;
    const bool missing = !found && errno == ENOENT;
    std::vector<fs::path> journals = {JournalBeside(target.string()).utf8()};
    if (found && S_ISREG(named.st_mode)) {
        journals.push_back(JournalInStateDirectory(VolumeOf(target, named),
                                                   static_cast<std::uint64_t>(named.st_ino))
                               .utf8());
    }
    Descriptor file;
    struct stat st {};
    for (const fs::path& journal : journals) {
        Descriptor fd;
        struct stat journalSt {};
        std::string bytes;
        if (!OpenJournal(journal, named, fd) || ::fstat(fd.get(), &journalSt) != 0 ||
            !ReadAt(fd.get(), 0, static_cast<std::size_t>(journalSt.st_size), bytes)) {
            continue;
        }
        if (found && !file.valid()) {
            file.Reset(
                ::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
            if (file.valid() && (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))) {
                file.Reset();
            }
        }
        // The journal beside a file that is gone has nothing left to put back. Removed while
        // still locked, so that no save can take the name meanwhile.
        if (missing || Replay(file, st, journalSt, bytes)) ::unlink(journal.c_str());
    }
}

std::string WhyAJournalIsInTheWay(const fs::path& target, const struct stat& file) {
    for (const NativePath& place : JournalsOf(target, file)) {
        const fs::path journal = place.utf8();
        struct stat st {};
        if (::lstat(journal.c_str(), &st) != 0 || !TrustworthyJournal(st, file)) continue;
        const NativePath& name = place;
        const Descriptor fd(
            ::open(journal.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!fd.valid()) {
            if (errno == EACCES) return UnreadableJournalReason(name, UserName(st.st_uid));
            continue;
        }
        if (static_cast<std::uint64_t>(st.st_size) > kMaxJournalBytes) {
            return OversizedJournalReason(name);
        }
        std::string bytes;
        if (!ReadAt(fd.get(), 0, static_cast<std::size_t>(st.st_size), bytes)) continue;
        const DecodedJournal decoded = DecodeJournal(bytes);
        if (decoded.state == JournalState::OtherFormat) {
            return OtherFormatJournalReason(name, decoded.formatLine);
        }
        // One that a running save holds is that save's, still being written.
        if (decoded.state == JournalState::Incomplete &&
            !UntouchedByItsSave(StampOf(file), StampOf(st)) &&
            ::flock(fd.get(), LOCK_SH | LOCK_NB) == 0) {
            return DamagedJournalReason(name);
        }
    }
    return {};
}

// A save holds its lock from the file's creation to its end, the name must still be the file
// locked, and a save's file has no other link.
void RemoveWhereUnheld(const fs::path& leftover) {
    const Descriptor fd(::open(leftover.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat held {};
    struct stat named {};
    if (fd.valid() && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && ::fstat(fd.get(), &held) == 0 &&
        ::lstat(leftover.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev && S_ISREG(held.st_mode) && held.st_nlink == 1) {
        ::unlink(leftover.c_str());
    }
}

void RemoveStaleTemporaries(const fs::path& target) {
    for (const NativePath& leftover :
         {WritingTemporary(target.string()), CompleteTemporary(target.string())}) {
        RemoveWhereUnheld(leftover.utf8());
    }
}

void RemoveTemporariesOf050(const fs::path& target) {
    const fs::path dir = DirectoryOf(target);
    const std::string prefix = TemporaryPrefix(target.string());
    DIR* listing = ::opendir(dir.c_str());
    if (!listing) return;
    // Exactly the names that mkostemp and 0.5.0's own suffix make: six letters or digits.
    const auto madeBySave = [&](std::string_view name) {
        if (!name.starts_with(prefix) || name.size() != prefix.size() + 6) return false;
        return std::all_of(
            name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), [](char c) {
                return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            });
    };
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name(entry->d_name);
        if (madeBySave(name)) RemoveWhereUnheld(dir / std::string(name));
    }
    ::closedir(listing);
}

}  // namespace morvane::files::posix

namespace morvane::files {

std::optional<SaveJournal> RunningSave(const NativePath& path) {
    namespace fs = std::filesystem;
    try {
        std::string why;
        const auto target = posix::FollowLinksSafely(path.utf8(), why);
        struct stat named {};
        if (!target || ::lstat(target->c_str(), &named) != 0 || !S_ISREG(named.st_mode)) {
            return std::nullopt;
        }
        for (const NativePath& journal : posix::JournalsOf(*target, named)) {
            const posix::Descriptor fd(
                ::open(journal.utf8().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            struct stat st {};
            // A running save holds its journal's lock from before its first byte to after its
            // last.
            if (!fd.valid() || ::fstat(fd.get(), &st) != 0 ||
                !posix::TrustworthyJournal(st, named) ||
                static_cast<std::uint64_t>(st.st_size) > kMaxJournalBytes ||
                ::flock(fd.get(), LOCK_SH | LOCK_NB) == 0 || errno != EWOULDBLOCK) {
                continue;
            }
            std::string bytes;
            if (!posix::ReadAt(fd.get(), 0, static_cast<std::size_t>(st.st_size), bytes)) continue;
            DecodedJournal decoded = DecodeJournal(bytes);
            if (decoded.state == JournalState::Complete &&
                decoded.journal.fileId == static_cast<std::uint64_t>(named.st_ino)) {
                return std::move(decoded.journal);
            }
        }
    } catch (const std::exception&) {
        // Not knowing of a running save, the read goes on; a change while it reads still shows.
    }
    return std::nullopt;
}

std::optional<FileStamp> CurrentStamp(const NativePath& path) {
    struct stat st {};
    if (::stat(path.utf8().c_str(), &st) != 0) return std::nullopt;
    return posix::StampOf(st);
}

void RecoverInterruptedSave(const NativePath& path) {
    // Recovery does what it can: what fails here, even for want of memory, leaves the journal for
    // the next start and the file to the read or save that follows.
    try {
        std::string why;
        const auto target = posix::FollowLinksSafely(path.utf8(), why);
        if (!target) return;
        posix::ReplayJournals(*target);
        posix::RemoveStaleTemporaries(*target);
    } catch (const std::exception&) {
        return;
    }
}

}  // namespace morvane::files
