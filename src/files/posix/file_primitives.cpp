// The file layer's primitives on POSIX: descriptors, flock locks, renameat2 and the stripped bits.
#include "files/file_primitives.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/posix/system_file.h"

namespace morvane::files {
namespace {

int Fd(SystemFile file) { return static_cast<int>(file); }

// The open file's status, or nullopt.
std::optional<struct stat> StatusOf(SystemFile file) {
    struct stat st {};
    if (file == kNoFile || ::fstat(Fd(file), &st) != 0) return std::nullopt;
    return st;
}

// True when the name `path` is still the open file that `held` describes.
bool StillNamed(const NativePath& path, const struct stat& held) {
    struct stat named {};
    return ::lstat(path.utf8().c_str(), &named) == 0 && named.st_dev == held.st_dev &&
           named.st_ino == held.st_ino;
}

}  // namespace

bool CloseFile(SystemFile file) { return ::close(Fd(file)) == 0; }

std::optional<FileFacts> FactsOf(SystemFile file) {
    const auto st = StatusOf(file);
    if (!st) return std::nullopt;
    FileFacts facts;
    facts.volume = posix::VolumeOf(Fd(file), *st);
    facts.index = static_cast<std::uint64_t>(st->st_ino);
    facts.size = static_cast<std::uint64_t>(st->st_size);
    facts.links = static_cast<std::uint64_t>(st->st_nlink);
    facts.plain = S_ISREG(st->st_mode);
    facts.owner = st->st_uid;
    facts.stamp = posix::StampOf(*st);
    return facts;
}

std::optional<FileStamp> CurrentStamp(const NativePath& path) {
    struct stat st {};
    if (::stat(path.utf8().c_str(), &st) != 0) return std::nullopt;
    return posix::StampOf(st);
}

std::optional<NativePath> FileThePathLeadsTo(const NativePath& path) {
    std::string why;
    const auto target = posix::FollowLinksSafely(path.utf8(), why);
    if (!target) return std::nullopt;
    return NativePath(target->string());
}

OpenFile OpenToLookAt(const NativePath& path, bool& missing) {
    OpenFile file(::open(path.utf8().c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    missing = !file.valid() && errno == ENOENT;
    return file;
}

OpenFile OpenToPutBack(const NativePath& path) {
    OpenFile file(
        ::open(path.utf8().c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    const auto st = StatusOf(file.get());
    if (!st || !S_ISREG(st->st_mode)) file.Reset();
    return file;
}

std::optional<FoundJournal> FindJournal(const NativePath& path, SystemFile of) {
    // Beside a file that is gone, the journal is judged as beside a file of nobody's. The file is
    // looked at only where something is under the name: mostly nothing is.
    const auto fileOf = [of] {
        const struct stat nobodys {};
        return StatusOf(of).value_or(nobodys);
    };
    FoundJournal found;
    found.file.Reset(::open(path.utf8().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!found.file.valid()) {
        struct stat st {};
        if (errno != EACCES || ::lstat(path.utf8().c_str(), &st) != 0 ||
            !posix::TrustworthyJournal(st, fileOf())) {
            return std::nullopt;
        }
        found.unreadableBy = posix::UserName(st.st_uid);
        return found;
    }
    const auto st = StatusOf(found.file.get());
    const auto facts = FactsOf(found.file.get());
    if (!st || !facts || !posix::TrustworthyJournal(*st, fileOf())) return std::nullopt;
    found.facts = *facts;
    if (::flock(Fd(found.file.get()), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) return std::nullopt;
        found.held = true;
        return found;
    }
    // A save that just ended may have removed the name meanwhile.
    if (!StillNamed(path, *st)) return std::nullopt;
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

OpenFile OpenUnheldLeftover(const NativePath& path) {
    // A save holds its lock from the file's creation to its end, the name must still be the file
    // locked, and a save's file has no other link.
    OpenFile file(::open(path.utf8().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    const auto st = file.valid() && ::flock(Fd(file.get()), LOCK_EX | LOCK_NB) == 0
                        ? StatusOf(file.get())
                        : std::nullopt;
    if (!st || !StillNamed(path, *st) || !S_ISREG(st->st_mode) || st->st_nlink != 1) {
        file.Reset();
    }
    return file;
}

void RemoveHeld(SystemFile, const NativePath& path) { ::unlink(path.utf8().c_str()); }

bool MoveHeldInto(SystemFile, const NativePath& from, const NativePath& to) {
    return ::renameat2(AT_FDCWD, from.utf8().c_str(), AT_FDCWD, to.utf8().c_str(),
                       RENAME_NOREPLACE) == 0;
}

bool ReadAt(SystemFile file, std::uint64_t offset, std::size_t length, std::string& out) {
    return posix::ReadAt(Fd(file), static_cast<off_t>(offset), length, out);
}

int WriteAt(SystemFile file, std::uint64_t offset, std::span<const std::string_view> pieces,
            std::optional<fault::Operation> step) {
    return posix::WriteAt(Fd(file), static_cast<off_t>(offset), pieces, step);
}

int SetLength(SystemFile file, std::uint64_t length, std::optional<fault::Operation> step) {
    const auto call = [&] { return ::ftruncate(Fd(file), static_cast<off_t>(length)) == 0; };
    return fault::Attempt(step, call);
}

int FlushFile(SystemFile file, std::optional<fault::Operation> step) {
    return fault::Attempt(step, [&] { return ::fsync(Fd(file)) == 0; });
}

int FlushFolder(const NativePath& folder) { return posix::FlushDirectory(folder.utf8()); }

TakenByWrites TakenBySave(SystemFile file, const SaveJournal& journal, std::uint32_t writer) {
    const auto st = StatusOf(file);
    if (!st) return {};
    const posix::StrippedByWrites now(Fd(file), *st);
    mode_t mode = now.mode();
    if (writer == 0 || writer == st->st_uid) mode |= journal.mode & (S_ISUID | S_ISGID);
    const bool capabilityRecorded = writer == 0 && !journal.capability.empty();
    return {mode, st->st_uid, capabilityRecorded ? journal.capability : now.capability()};
}

int GiveBack(SystemFile file, const TakenByWrites& taken) {
    return posix::StrippedByWrites(taken.mode, taken.owner, taken.capability).Restore(Fd(file));
}

}  // namespace morvane::files
