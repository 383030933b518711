// POSIX helpers shared by the save and recovery paths of the profile service's OS seam.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "profile/fault_injection.h"

namespace morvane::profile::posix {

std::string ErrnoText(int error);

// An open file descriptor, closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Gives the descriptor up, to an owner that closes it.
    int release() { return std::exchange(fd_, -1); }
    // The errno value of close(), or 0.
    int Close();
    void Reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// The errno value of an operation: the fault plan's, or the call's own when the call fails.
template <typename Call>
int Failure(fault::Operation operation, Call call) {
    if (const int injected = fault::Inject(operation)) return injected;
    return call() ? 0 : errno;
}

// Writes the pieces from `offset` on, in chunks of at most 64 KiB, each one `operation` of the
// fault plan when one is given; the errno value of the first failure, or 0.
int WriteAt(int fd, off_t offset, std::span<const std::string_view> pieces,
            std::optional<fault::Operation> operation = std::nullopt);

// `length` bytes from `offset` on; false with errno set when they cannot all be read.
bool ReadAt(int fd, off_t offset, std::size_t length, std::string& out);

// Where `bytes` lie in `file` when they are a view of a live read-only mapping of it that the read
// path made and that no cut has zeroed: they are then the very bytes of the file there, as it is
// now, which need not be read again to be compared.
std::optional<std::uint64_t> MappedOffset(std::string_view bytes, const struct stat& file);
// The `length` bytes of `file` from `offset` on, as such a mapping views them; nullopt where none
// does.
std::optional<std::string_view> MappedBytes(const struct stat& file, std::uint64_t offset,
                                            std::uint64_t length);

// The file that `path` finally names once its symbolic links are followed, each only where the
// kernel's protected-symlinks rule would let this user follow it; nullopt with the reason when a
// link cannot or may not be followed.
std::optional<std::filesystem::path> FollowLinksSafely(std::filesystem::path path,
                                                       std::string& why);

// The directory holding `file`, "." for a bare name.
std::filesystem::path DirectoryOf(const std::filesystem::path& file);

// True when the directory may be given a new file: some write bit set, and this user allowed.
// What grants nobody write counts as closed even for root, who passes every permission check.
bool DirectoryTakesNewFiles(const std::filesystem::path& dir);

// fsync of a directory: the errno value, or 0 where the file system cannot flush directories.
int FlushDirectory(const std::filesystem::path& dir);

// The name prefix of a save's temporary files beside `target`; six characters follow it.
std::string TemporaryPrefix(const std::filesystem::path& target);

// The two places a journal of a save in place of `target` can be: beside it, when its directory
// takes new files, and else in Morvane's state directory.
std::filesystem::path JournalBeside(const std::filesystem::path& target);
std::filesystem::path JournalInStateDirectory(const std::filesystem::path& target);

// True for what may be one of this user's journals: a regular file of one link, owned by this user
// or root, that nobody else may write. Anything else under a journal's name is not Morvane's.
bool TrustworthyJournal(const struct stat& st);

}  // namespace morvane::profile::posix
