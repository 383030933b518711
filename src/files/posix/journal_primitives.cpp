// The primitives of a save in place's journal on POSIX: its creation under flock, the look that
// finds one and tells whether it may be Morvane's, its dates by the kernel's coarse clock, and its
// folder.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <vector>

#include "files/file_primitives.h"
#include "files/posix/system_file.h"

namespace morvane::files {
namespace {

using posix::Fd;

// The user's entry in the password database, its strings kept in `buffer`.
std::optional<struct passwd> PasswordEntry(uid_t user, std::vector<char>& buffer) {
    buffer.resize(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
        return std::nullopt;
    }
    return entry;
}

// The user's name in the password database, else the number.
std::string UserName(uid_t user) {
    std::vector<char> buffer;
    const auto entry = PasswordEntry(user, buffer);
    return entry ? std::string(entry->pw_name) : "user " + std::to_string(user);
}

bool InGroup(uid_t user, gid_t group) {
    std::vector<char> buffer;
    const auto entry = PasswordEntry(user, buffer);
    if (!entry) return false;
    std::vector<gid_t> groups(64);
    int count = static_cast<int>(groups.size());
    if (::getgrouplist(entry->pw_name, entry->pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
        if (::getgrouplist(entry->pw_name, entry->pw_gid, groups.data(), &count) < 0) return false;
    }
    return std::find(groups.begin(), groups.begin() + count, group) != groups.begin() + count;
}

// Whether `user` may write the file that `file` describes: its owner and root may, a member of its
// group where it is group-writable, anyone where it is writable by all.
bool MayWrite(uid_t user, const struct stat& file) {
    return user == 0 || user == file.st_uid || (file.st_mode & S_IWOTH) ||
           ((file.st_mode & S_IWGRP) && InGroup(user, file.st_gid));
}

// True for what may be a journal of the file that `file` describes: a regular file of one link that
// nobody but its owner may write, owned by this user, root, or someone who may write the file
// anyway and so gains nothing by forging one. Anything else under a journal's name is not
// Morvane's.
bool TrustworthyJournal(const struct stat& journal, const struct stat& file) {
    const uid_t owner = journal.st_uid;
    return S_ISREG(journal.st_mode) && journal.st_nlink == 1 &&
           (journal.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
           (owner == ::geteuid() || owner == 0 || MayWrite(owner, file));
}

// The status of the open file `of`, or that of a file of nobody's where there is none.
struct stat StatusOrNobodys(SystemFile of) {
    struct stat file {};
    if (of == kNoFile || ::fstat(Fd(of), &file) != 0) file = {};
    return file;
}

}  // namespace

std::uint32_t ThisUser() { return ::geteuid(); }

bool ClockIsPast(std::int64_t changed) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec > changed;
}

int TimeoutError() { return ETIMEDOUT; }

int TouchWriteTime(SystemFile file) { return ::futimens(Fd(file), nullptr) == 0 ? 0 : errno; }

bool FolderTakesNewFiles(const NativePath& folder) {
    // What grants nobody write counts as closed even for root, who passes every permission check.
    struct stat st {};
    return ::stat(folder.utf8().c_str(), &st) == 0 && (st.st_mode & 0222) != 0 &&
           ::access(folder.utf8().c_str(), W_OK | X_OK) == 0;
}

bool SomethingForeignAt(const NativePath& path, SystemFile of) {
    const struct stat file = StatusOrNobodys(of);
    struct stat named {};
    return ::lstat(path.utf8().c_str(), &named) == 0 && !TrustworthyJournal(named, file);
}

std::optional<FoundJournal> FindJournal(const NativePath& path, SystemFile of) {
    // Beside a file that is gone, the journal is judged as beside a file of nobody's. The file is
    // looked at only where something is under the name: mostly nothing is.
    FoundJournal found;
    found.file.Reset(::open(path.utf8().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!found.file.valid()) {
        struct stat st {};
        if (errno != EACCES || ::lstat(path.utf8().c_str(), &st) != 0 ||
            !TrustworthyJournal(st, StatusOrNobodys(of))) {
            return std::nullopt;
        }
        found.unreadableBy = UserName(st.st_uid);
        return found;
    }
    struct stat st {};
    const bool looked = ::fstat(Fd(found.file.get()), &st) == 0;
    const auto facts = looked ? FactsOf(found.file.get()) : std::nullopt;
    if (!facts || !TrustworthyJournal(st, StatusOrNobodys(of))) return std::nullopt;
    found.facts = *facts;
    if (::flock(Fd(found.file.get()), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) return std::nullopt;
        found.held = true;
        return found;
    }
    // A save that just ended may have removed the name meanwhile.
    if (!posix::StillNamed(path, st)) return std::nullopt;
    return found;
}

bool BornAfter(SystemFile file, const FileStamp& journal) {
    struct statx born {};
    if (::statx(Fd(file), "", AT_EMPTY_PATH, STATX_BTIME, &born) != 0 ||
        !(born.stx_mask & STATX_BTIME)) {
        return false;
    }
    const std::int64_t bornAt =
        std::int64_t{born.stx_btime.tv_sec} * 1'000'000'000 + born.stx_btime.tv_nsec;
    return bornAt > journal.modified;
}

bool IsTheJournalledFile(const FileFacts& file, const SaveJournal& journal) {
    return file.index == journal.fileId;
}

int CreateJournalFile(const NativePath& path, SystemFile of, OpenFile& journal) {
    journal.Reset();
    const int error = fault::Attempt(fault::Operation::CreateJournal, [&] {
        journal.Reset(
            ::open(path.utf8().c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        return journal.valid();
    });
    if (error) return error;  // nothing of ours is there, maybe another save's journal
    struct stat st {};
    if (::flock(Fd(journal.get()), LOCK_EX) != 0 || ::fstat(Fd(journal.get()), &st) != 0) {
        const int failure = errno;
        ::unlink(path.utf8().c_str());
        journal.Reset();
        return failure;
    }
    // Where the file system keeps no such mode, the journal is only this user's to replay.
    struct stat file {};
    if (::fstat(Fd(of), &file) == 0) {
        if (const mode_t readers = file.st_mode & (S_IRGRP | S_IROTH))
            ::fchmod(Fd(journal.get()), 0600 | readers);
    }
    // Removed by a recovery before the lock: the name may be another's by now.
    if (st.st_nlink == 0) {
        journal.Reset();
        return EAGAIN;
    }
    return 0;
}

int RemoveJournalFile(OpenFile& journal, const NativePath& path,
                      std::optional<fault::Operation> step) {
    const int error = fault::Attempt(step, [&] { return ::unlink(path.utf8().c_str()) == 0; });
    journal.Reset();
    return error;
}

}  // namespace morvane::files
