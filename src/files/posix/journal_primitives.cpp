// The primitives of a save in place's journal on POSIX: its creation under flock, its dates by the
// kernel's coarse clock, its folder and its last look at the file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "files/file_primitives.h"
#include "files/posix/system_file.h"

namespace morvane::files {
namespace {

int Fd(SystemFile file) { return static_cast<int>(file); }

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
    return posix::DirectoryTakesNewFiles(folder.utf8());
}

bool SomethingForeignAt(const NativePath& path, SystemFile of) {
    struct stat file {};
    struct stat named {};
    if (::fstat(Fd(of), &file) != 0) file = {};
    return ::lstat(path.utf8().c_str(), &named) == 0 && !posix::TrustworthyJournal(named, file);
}

int MakeOwnFolderDurably(const NativePath& folder) {
    return posix::MakeDirectoriesDurably(folder.utf8(), 0700);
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

std::string WhyTakenCannotBeGivenBack(SystemFile file, const TakenByWrites& taken) {
    return posix::StrippedByWrites(taken.mode, taken.owner, taken.capability)
        .WhyNotRestorable(Fd(file));
}

}  // namespace morvane::files
