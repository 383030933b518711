// POSIX reads of settings files, one sized read into memory of their own whatever the size, and
// what is known of a file: its stamp, its facts, and whether its name still names it.
#include "files/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/posix/system_file.h"
#include "files/reasons.h"

namespace morvane::files {
namespace {

using posix::Fd;

// Which file `st` describes, and how it stands.
FileStamp StampOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::uint64_t>(st.st_size),
            std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec,
            std::int64_t{st.st_ctim.tv_sec} * 1'000'000'000 + st.st_ctim.tv_nsec};
}

// Which file system holds the file that `fd` is and `st` describes: the id that statfs gives,
// which stays the same across remounts and reboots where the device number need not (overlayfs,
// btrfs subvolumes, NFS, loop and mapped devices), else the device number.
std::uint64_t VolumeOf(int fd, const struct stat& st) {
    struct statfs fileSystem {};
    std::uint64_t id = 0;
    if (::fstatfs(fd, &fileSystem) == 0) {
        static_assert(sizeof fileSystem.f_fsid <= sizeof id);
        std::memcpy(&id, &fileSystem.f_fsid, sizeof fileSystem.f_fsid);
    }
    return id != 0 ? id : static_cast<std::uint64_t>(st.st_dev);
}

}  // namespace

FileRead ReadRegularFile(const NativePath& path) {
    const OpenFile file(::open(path.utf8().c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.valid()) {
        if (errno == ENOENT) return {};
        return {ReadStatus::Unreadable, {}, ErrorText(errno)};
    }
    struct stat st {};
    if (::fstat(Fd(file.get()), &st) != 0) return {ReadStatus::Unreadable, {}, ErrorText(errno)};
    if (S_ISDIR(st.st_mode)) return {ReadStatus::Unreadable, {}, kDirectory};
    if (!S_ISREG(st.st_mode)) return {ReadStatus::Unreadable, {}, kNotARegularFile};
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > kMaxFileBytes) return {ReadStatus::TooLarge, {}, TooLargeReason(size)};
    const int read = Fd(file.get());
    FileRead result = ReadToEnd(
        size,
        [read](char* into, std::size_t most) -> std::int64_t {
            for (;;) {
                const ssize_t n = ::read(read, into, most);
                if (n >= 0 || errno != EINTR) return n;
            }
        },
        [] { return ErrorText(errno); });
    result.stamp = StampOf(st);
    return result;
}

std::optional<FileFacts> FactsOf(SystemFile file) {
    struct stat st {};
    if (file == kNoFile || ::fstat(Fd(file), &st) != 0) return std::nullopt;
    FileFacts facts;
    facts.volume = VolumeOf(Fd(file), st);
    facts.index = static_cast<std::uint64_t>(st.st_ino);
    facts.size = static_cast<std::uint64_t>(st.st_size);
    facts.links = static_cast<std::uint64_t>(st.st_nlink);
    facts.plain = S_ISREG(st.st_mode);
    facts.owner = st.st_uid;
    facts.stamp = StampOf(st);
    return facts;
}

std::optional<FileStamp> CurrentStamp(const NativePath& path) {
    struct stat st {};
    if (::stat(path.utf8().c_str(), &st) != 0) return std::nullopt;
    return StampOf(st);
}

bool StillNamesFile(const NativePath& path, SystemFile held, const FileStamp& expected) {
    // At the name as well as at the open file, since another program may have renamed a file of
    // its own over the name.
    struct stat named {};
    struct stat opened {};
    if (held == kNoFile)
        return ::lstat(path.utf8().c_str(), &named) == 0 && StampOf(named) == expected;
    return ::lstat(path.utf8().c_str(), &named) == 0 && ::fstat(Fd(held), &opened) == 0 &&
           StampOf(named) == expected && StampOf(opened) == expected;
}

}  // namespace morvane::files
