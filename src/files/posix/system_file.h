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

#include "files/fault_injection.h"
#include "files/file_primitives.h"
#include "files/file_read.h"
#include "files/write_result.h"

namespace morvane::files::posix {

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

// Which file `st` describes, and how it stands.
FileStamp StampOf(const struct stat& st);

// True when `path` itself (not a link to it) still names the open file `fd` and both stand as
// `expected` says: the last look before the file is replaced or overwritten, at the name as well
// as at the descriptor, since another program may have renamed a file of its own over the name.
bool StillNamesFile(const std::filesystem::path& path, int fd, const FileStamp& expected);

// Writes the pieces from `offset` on, in chunks of at most 64 KiB, each one `operation` of the
// fault plan when one is given; the errno value of the first failure, or 0.
int WriteAt(int fd, off_t offset, std::span<const std::string_view> pieces,
            std::optional<fault::Operation> operation = std::nullopt);

// `length` bytes from `offset` on; false with errno set when they cannot all be read.
bool ReadAt(int fd, off_t offset, std::size_t length, std::string& out);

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

// Makes the directory and those above it that are missing, each new one (given `mode`) flushed
// into its parent, so that what is put in it outlives a power cut; the errno value, or 0.
int MakeDirectoriesDurably(const std::filesystem::path& dir, mode_t mode);

// Which file system holds the file that `fd` (or `file`) is and `st` describes: the id that statfs
// gives, which stays the same across remounts and reboots where the device number need not
// (overlayfs, btrfs subvolumes, NFS, loop and mapped devices), else the device number.
std::uint64_t VolumeOf(int fd, const struct stat& st);
std::uint64_t VolumeOf(const std::filesystem::path& file, const struct stat& st);

// The user's name in the password database, else the number.
std::string UserName(uid_t user);

// Whether `user` may write the file that `file` describes: its owner and root may, a member of its
// group where it is group-writable, anyone where it is writable by all.
bool MayWrite(uid_t user, const struct stat& file);

// True for what may be a journal of the file that `file` describes: a regular file of one link that
// nobody but its owner may write, owned by this user, root, or someone who may write the file
// anyway and so gains nothing by forging one. Anything else under a journal's name is not
// Morvane's.
bool TrustworthyJournal(const struct stat& journal, const struct stat& file);

// What a write takes from the file, kept to be given back after the last one: its set-id bits,
// which the kernel clears when the writer lacks CAP_FSETID, and its file capabilities, which it
// clears for every writer.
class StrippedByWrites {
public:
    StrippedByWrites(int fd, const struct stat& st);
    // As recorded: `mode` with its set-id bits, `capability` empty for none.
    StrippedByWrites(mode_t mode, uid_t owner, std::string capability)
        : mode_(mode & 07777), owner_(owner), capability_(std::move(capability)) {}
    mode_t mode() const { return mode_; }
    const std::string& capability() const { return capability_; }
    // Why they could not be given back, checked before anything is written: set-id bits are only
    // the owner's (or root's) to set, file capabilities only a holder of CAP_SETFCAP's, which
    // setting them to what they are shows. Empty when they can.
    std::string WhyNotRestorable(int fd) const;
    // The errno value of giving them back, or 0; each is tried whatever became of the other.
    int Restore(int fd) const;

private:
    mode_t mode_;
    uid_t owner_;
    std::string capability_;
};

}  // namespace morvane::files::posix
