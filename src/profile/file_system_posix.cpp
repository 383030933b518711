// POSIX file calls of the profile service: non-blocking reads and durable atomic replacement.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "profile/fault_injection.h"
#include "profile/file_system.h"

namespace morvane::profile {
namespace {

namespace fs = std::filesystem;

std::string ErrnoText(int error) { return std::strerror(error); }

// The file that `path` finally names once its chain of symbolic links is followed.
std::optional<fs::path> FollowLinks(fs::path path, std::string& why) {
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
        const fs::path target = fs::read_symlink(path, ec);
        if (ec) {
            why = ec.message();
            return std::nullopt;
        }
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    why = ErrnoText(ELOOP);
    return std::nullopt;
}

// Written in chunks of at most 64 KiB, each one operation of its own.
bool WriteAll(int fd, std::span<const std::string_view> pieces, int& error) {
    for (std::string_view piece : pieces) {
        while (!piece.empty()) {
            if ((error = fault::Inject(fault::Operation::Write)) != 0) return false;
            const ssize_t n =
                ::write(fd, piece.data(), std::min<std::size_t>(piece.size(), 1 << 16));
            if (n < 0) {
                if (errno == EINTR) continue;
                error = errno;
                return false;
            }
            piece.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    return true;
}

class TemporaryFile {
public:
    explicit TemporaryFile(const fs::path& target) {
        std::string name = ".";
        name.append(target.filename().string()).append(".morvane-XXXXXX");
        name_ = (target.parent_path() / name).string();
        if ((error_ = fault::Inject(fault::Operation::CreateTemporary)) != 0) {
            committed_ = true;  // nothing was created
            return;
        }
        fd_ = ::mkstemp(name_.data());
        if (fd_ < 0) error_ = errno;
    }
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!committed_) ::unlink(name_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return fd_; }
    int error() const { return error_; }
    const std::string& name() const { return name_; }
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        if ((errno = fault::Inject(fault::Operation::Close)) != 0) {
            ::close(fd);
            return false;
        }
        return ::close(fd) == 0;
    }
    void Commit() { committed_ = true; }

private:
    std::string name_;
    int fd_ = -1;
    int error_ = 0;
    bool committed_ = false;
};

// Some file systems cannot flush a directory. The rename has happened either way and the file
// holds its new bytes, so a failure here is no failure of the write.
void FlushDirectory(const fs::path& dir) {
    if (fault::Inject(fault::Operation::FlushDirectory) != 0) return;
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The errno value of an operation: the fault plan's, or the call's own when the call fails.
template <typename Call>
int Failure(fault::Operation operation, Call call) {
    if (const int injected = fault::Inject(operation)) return injected;
    return call() ? 0 : errno;
}

}  // namespace

WriteResult ReplaceFileAtomically(const fs::path& path, std::span<const std::string_view> pieces) {
    std::string why;
    const auto target = FollowLinks(path, why);
    if (!target) return WriteResult::Failure(why);
    const fs::path dir = target->has_parent_path() ? target->parent_path() : fs::path(".");

    struct stat st {};
    struct stat dirSt {};
    bool exists = true;
    const int statError = Failure(fault::Operation::ReadPermissions, [&] {
        exists = ::stat(target->c_str(), &st) == 0;
        return exists || errno == ENOENT;
    });
    if (statError) return WriteResult::Failure(ErrnoText(statError));
    // Root passes every permission check, so what grants nobody write is read-only here.
    if (::stat(dir.c_str(), &dirSt) == 0 && (dirSt.st_mode & 0222) == 0) {
        return WriteResult::Failure("the directory is read-only");
    }
    mode_t mode = 0666;
    if (exists) {
        if (!S_ISREG(st.st_mode)) return WriteResult::Failure("it is not a regular file");
        if ((st.st_mode & 0222) == 0) return WriteResult::Failure("the file is read-only");
        if (::access(target->c_str(), W_OK) != 0) return WriteResult::Failure(ErrnoText(errno));
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }

    TemporaryFile temp(*target);
    if (temp.fd() < 0) return WriteResult::Failure(ErrnoText(temp.error()));
    int error = 0;
    if (!WriteAll(temp.fd(), pieces, error)) return WriteResult::Failure(ErrnoText(error));
    error = Failure(fault::Operation::SetPermissions, [&] {
        return ::fchmod(temp.fd(), mode) == 0 &&
               !(exists && ::geteuid() == 0 && ::fchown(temp.fd(), st.st_uid, st.st_gid) != 0);
    });
    if (error) return WriteResult::Failure(ErrnoText(error));
    if ((error = Failure(fault::Operation::Flush, [&] { return ::fsync(temp.fd()) == 0; }))) {
        return WriteResult::Failure(ErrnoText(error));
    }
    if (!temp.Close()) return WriteResult::Failure(ErrnoText(errno));
    error = Failure(fault::Operation::Rename,
                    [&] { return ::rename(temp.name().c_str(), target->c_str()) == 0; });
    if (error) return WriteResult::Failure(ErrnoText(error));
    temp.Commit();
    FlushDirectory(dir);
    return WriteResult::Success();
}

fs::path WindowsDirectory() {
    fs::path dir;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) {
        dir = xdg;
    } else {
        const char* home = std::getenv("HOME");
        dir = fs::path(home && *home ? home : ".") / ".config";
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    return dir;
}

}  // namespace morvane::profile
