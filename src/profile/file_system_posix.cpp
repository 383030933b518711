// POSIX file calls of the profile service: non-blocking reads and durable atomic replacement.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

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

bool WriteAll(int fd, std::span<const std::string_view> pieces, int& error) {
    for (std::string_view piece : pieces) {
        while (!piece.empty()) {
            const ssize_t n = ::write(fd, piece.data(), piece.size());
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
        return ::close(fd) == 0;
    }
    void Commit() { committed_ = true; }

private:
    std::string name_;
    int fd_ = -1;
    int error_ = 0;
    bool committed_ = false;
};

void FlushDirectory(const fs::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // Some file systems cannot flush a directory; the rename has happened either way.
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::optional<std::string> ReadRegularFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<std::string> bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // Read straight into the string; one spare byte tells whether the file grew meanwhile.
        std::string data(static_cast<std::size_t>(st.st_size) + 1, '\0');
        std::size_t filled = 0;
        for (;;) {
            if (filled == data.size()) data.resize(data.size() * 2);
            const ssize_t n = ::read(fd, data.data() + filled, data.size() - filled);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            if (n == 0) {
                data.resize(filled);
                bytes = std::move(data);
                break;
            }
            filled += static_cast<std::size_t>(n);
        }
    }
    ::close(fd);
    return bytes;
}

WriteResult ReplaceFileAtomically(const fs::path& path, std::span<const std::string_view> pieces) {
    std::string why;
    const auto target = FollowLinks(path, why);
    if (!target) return WriteResult::Failure(why);

    struct stat st {};
    const bool exists = ::stat(target->c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return WriteResult::Failure(ErrnoText(errno));
    mode_t mode = 0666;
    if (exists) {
        if (!S_ISREG(st.st_mode)) return WriteResult::Failure("it is not a regular file");
        // Root passes every permission check, so a file that grants nobody write is read-only here.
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
    if (::fchmod(temp.fd(), mode) != 0) return WriteResult::Failure(ErrnoText(errno));
    if (exists && ::geteuid() == 0 && ::fchown(temp.fd(), st.st_uid, st.st_gid) != 0) {
        return WriteResult::Failure(ErrnoText(errno));
    }
    if (::fsync(temp.fd()) != 0) return WriteResult::Failure(ErrnoText(errno));
    if (!temp.Close()) return WriteResult::Failure(ErrnoText(errno));
    if (::rename(temp.name().c_str(), target->c_str()) != 0) {
        return WriteResult::Failure(ErrnoText(errno));
    }
    temp.Commit();
    FlushDirectory(target->has_parent_path() ? target->parent_path() : fs::path("."));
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
