// POSIX helpers of the save path: positioned I/O, safe link following, journals, stripped bits.
#include "files/posix/system_file.h"

#include <grp.h>
#include <pwd.h>
#include <sys/statfs.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "files/file_system.h"
#include "files/reasons.h"
#include "files/save_journal.h"

namespace morvane::files {

ErrorKind KindOfError(int error) {
    switch (error) {
        case EEXIST:
            return ErrorKind::NameTaken;
        case EACCES:
        case EPERM:
            return ErrorKind::NoAccess;
        case ETXTBSY:
        case EBUSY:
            return ErrorKind::InUse;
        case ENOENT:
        case ENOTDIR:
            return ErrorKind::NotFound;
        case EAGAIN:
        case EINTR:
            return ErrorKind::TryAgain;
        default:
            return ErrorKind::Other;
    }
}

std::string ErrorText(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return Words(Trouble::AccessDenied);
        case ETXTBSY:
        case EBUSY:
            return Words(Trouble::InUse);
        case ENOSPC:
        case EDQUOT:
            return Words(Trouble::DiskFull);
        case ENOENT:
            return Words(Trouble::NoFile);
        case EROFS:
            return Words(Trouble::ReadOnlyDisk);
        case EIO:
            return Words(Trouble::DiskError);
        case kChangedWhileRead:
            return Words(Trouble::ChangedWhileRead);
        default:
            return AsReason(std::strerror(error));
    }
}

int fault::LastSystemError() { return errno; }

}  // namespace morvane::files

namespace morvane::files::posix {

namespace fs = std::filesystem;

int Descriptor::Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0 ? 0 : errno;
}

FileStamp StampOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::uint64_t>(st.st_size),
            std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec,
            std::int64_t{st.st_ctim.tv_sec} * 1'000'000'000 + st.st_ctim.tv_nsec};
}

bool StillNamesFile(const std::filesystem::path& path, int fd, const FileStamp& expected) {
    struct stat named {};
    struct stat held {};
    return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &held) == 0 &&
           StampOf(named) == expected && StampOf(held) == expected;
}

namespace {

constexpr std::size_t kChunk = 1 << 16;

}  // namespace

int WriteAt(int fd, off_t offset, std::span<const std::string_view> pieces,
            std::optional<fault::Operation> operation) {
    for (std::string_view piece : pieces) {
        while (!piece.empty()) {
            const std::size_t chunk = std::min(piece.size(), kChunk);
            const int error = fault::Attempt(operation, [&] {
                for (std::size_t done = 0; done < chunk;) {
                    const ssize_t n = ::pwrite(fd, piece.data() + done, chunk - done,
                                               offset + static_cast<off_t>(done));
                    if (n < 0 && errno != EINTR) return errno;
                    if (n > 0) done += static_cast<std::size_t>(n);
                }
                return 0;
            });
            if (error) return error;
            piece.remove_prefix(chunk);
            offset += static_cast<off_t>(chunk);
        }
    }
    return 0;
}

bool ReadAt(int fd, off_t offset, std::size_t length, std::string& out) {
    out.resize(length);
    std::size_t filled = 0;
    while (filled < length) {
        const ssize_t n =
            ::pread(fd, out.data() + filled, length - filled, offset + static_cast<off_t>(filled));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = kChangedWhileRead;  // the file shrank under us
            return false;
        }
        filled += static_cast<std::size_t>(n);
    }
    return true;
}

namespace {

// The kernel's rule for links in sticky world-writable directories such as /tmp: one is followed
// only by its owner or when the directory's owner owns it too. Applied here whatever the machine's
// fs.protected_symlinks says, so that a planted link cannot aim a save at another user's file.
bool MayFollow(const struct stat& link, const fs::path& dir) {
    struct stat dirSt {};
    if (::stat(dir.c_str(), &dirSt) != 0) return false;
    const bool shared = (dirSt.st_mode & S_ISVTX) && (dirSt.st_mode & S_IWOTH);
    return !shared || link.st_uid == ::geteuid() || link.st_uid == dirSt.st_uid;
}

}  // namespace

fs::path DirectoryOf(const fs::path& file) {
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

std::optional<fs::path> FollowLinksSafely(fs::path path, std::string& why) {
    // The path is walked one component at a time, as the kernel does, so that a link is met in
    // every component and in every link's target, not only in the last. What has been walked holds
    // no link, so ".." after a link goes to the parent of where the link led.
    std::vector<fs::path> ahead;  // the components still to walk, the next one last
    const auto walkBefore = [&ahead](const fs::path& next) {
        const std::size_t at = ahead.size();
        ahead.insert(ahead.end(), next.begin(), next.end());
        std::reverse(ahead.begin() + static_cast<std::ptrdiff_t>(at), ahead.end());
    };
    walkBefore(path);
    fs::path walked;
    bool walkedIsDirectory = true;
    int linksFollowed = 0;
    while (!ahead.empty()) {
        const fs::path component = std::move(ahead.back());
        ahead.pop_back();
        if (component == "/") {
            walked = component;
            walkedIsDirectory = true;
            continue;
        }
        if (component.empty() || component == "." || component == "..") {
            if (!walkedIsDirectory) {
                why = ErrorText(ENOTDIR);
                return std::nullopt;
            }
            if (component != "..") continue;
            if (walked.empty() || walked.filename() == "..")
                walked /= component;
            else if (walked != "/")
                walked = walked.parent_path();
            continue;
        }
        const fs::path next = walked / component;
        struct stat st {};
        if (::lstat(next.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                why = ErrorText(errno);
                return std::nullopt;
            }
            // Nothing beyond a missing component can be a link: what follows names a new file, or
            // fails when it is opened.
            fs::path missing = next;
            for (auto it = ahead.rbegin(); it != ahead.rend(); ++it) missing /= *it;
            return missing;
        }
        if (!S_ISLNK(st.st_mode)) {
            walked = next;
            walkedIsDirectory = S_ISDIR(st.st_mode);
            continue;
        }
        if (++linksFollowed > 40) {
            why = ErrorText(ELOOP);
            return std::nullopt;
        }
        if (!MayFollow(st, walked.empty() ? fs::path(".") : walked)) {
            why = "it is a symbolic link that another user planted in a shared directory";
            return std::nullopt;
        }
        std::error_code ec;
        const fs::path target = fs::read_symlink(next, ec);
        if (ec || target.empty()) {
            why = ErrorText(ec ? ec.value() : ENOENT);
            return std::nullopt;
        }
        walkBefore(target);
    }
    return walked;
}

bool DirectoryTakesNewFiles(const fs::path& dir) {
    struct stat st {};
    return ::stat(dir.c_str(), &st) == 0 && (st.st_mode & 0222) != 0 &&
           ::access(dir.c_str(), W_OK | X_OK) == 0;
}

int FlushDirectory(const fs::path& dir) {
    return fault::Attempt(fault::Operation::FlushDirectory, [&] {
        Descriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!fd.valid()) return errno;
        if (::fsync(fd.get()) != 0 && errno != EINVAL && errno != EROFS) return errno;
        return 0;
    });
}

int MakeDirectoriesDurably(const fs::path& dir, mode_t mode) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    const fs::path parent = dir.parent_path();
    if (parent.empty() || parent == dir) return errno;
    if (const int error = MakeDirectoriesDurably(parent, mode)) return error;
    if (::mkdir(dir.c_str(), mode) != 0 && errno != EEXIST) return errno;
    return FlushDirectory(parent);
}

namespace {

std::uint64_t VolumeFrom(int status, const struct statfs& fileSystem, const struct stat& st) {
    std::uint64_t id = 0;
    if (status == 0) {
        static_assert(sizeof fileSystem.f_fsid <= sizeof id);
        std::memcpy(&id, &fileSystem.f_fsid, sizeof fileSystem.f_fsid);
    }
    return id != 0 ? id : static_cast<std::uint64_t>(st.st_dev);
}

}  // namespace

std::uint64_t VolumeOf(int fd, const struct stat& st) {
    struct statfs fileSystem {};
    return VolumeFrom(::fstatfs(fd, &fileSystem), fileSystem, st);
}

std::uint64_t VolumeOf(const fs::path& file, const struct stat& st) {
    struct statfs fileSystem {};
    return VolumeFrom(::statfs(file.c_str(), &fileSystem), fileSystem, st);
}

namespace {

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

}  // namespace

std::string UserName(uid_t user) {
    std::vector<char> buffer;
    const auto entry = PasswordEntry(user, buffer);
    return entry ? std::string(entry->pw_name) : "user " + std::to_string(user);
}

bool MayWrite(uid_t user, const struct stat& file) {
    return user == 0 || user == file.st_uid || (file.st_mode & S_IWOTH) ||
           ((file.st_mode & S_IWGRP) && InGroup(user, file.st_gid));
}

bool TrustworthyJournal(const struct stat& journal, const struct stat& file) {
    const uid_t owner = journal.st_uid;
    return S_ISREG(journal.st_mode) && journal.st_nlink == 1 &&
           (journal.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
           (owner == ::geteuid() || owner == 0 || MayWrite(owner, file));
}

namespace {
constexpr const char* kCapability = "security.capability";
}  // namespace

StrippedByWrites::StrippedByWrites(int fd, const struct stat& st)
    : mode_(st.st_mode & 07777), owner_(st.st_uid) {
    const ssize_t size = ::fgetxattr(fd, kCapability, nullptr, 0);
    if (size <= 0) return;
    capability_.resize(static_cast<std::size_t>(size));
    if (::fgetxattr(fd, kCapability, capability_.data(), capability_.size()) != size) {
        capability_.clear();
    }
}

std::string StrippedByWrites::WhyNotRestorable(int fd) const {
    if ((mode_ & (S_ISUID | S_ISGID)) && ::geteuid() != owner_ && ::geteuid() != 0) {
        return "its set-user-ID or set-group-ID bit would be lost, and only its owner may set it "
               "again";
    }
    if (!capability_.empty() &&
        ::fsetxattr(fd, kCapability, capability_.data(), capability_.size(), XATTR_REPLACE) != 0) {
        return "its file capabilities would be lost, and they cannot be set again: " +
               ErrorText(errno);
    }
    return {};
}

int StrippedByWrites::Restore(int fd) const {
    int error = 0;
    if ((mode_ & (S_ISUID | S_ISGID)) && ::fchmod(fd, mode_) != 0) error = errno;
    if (!capability_.empty() &&
        ::fsetxattr(fd, kCapability, capability_.data(), capability_.size(), 0) != 0 && !error) {
        error = errno;
    }
    return error;
}

}  // namespace morvane::files::posix
