// POSIX helpers of the save path: chunked positioned I/O, safe link following, journal names.
#include "profile/posix_file.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "profile/file_system.h"
#include "profile/save_journal.h"

namespace morvane::profile::posix {

namespace fs = std::filesystem;

std::string ErrnoText(int error) { return std::strerror(error); }

int Descriptor::Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0 ? 0 : errno;
}

int WriteAt(int fd, off_t offset, std::span<const std::string_view> pieces,
            std::optional<fault::Operation> operation) {
    for (std::string_view piece : pieces) {
        while (!piece.empty()) {
            if (const int injected = operation ? fault::Inject(*operation) : 0) return injected;
            const ssize_t n =
                ::pwrite(fd, piece.data(), std::min<std::size_t>(piece.size(), 1 << 16), offset);
            if (n < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            piece.remove_prefix(static_cast<std::size_t>(n));
            offset += n;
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
            if (n == 0) errno = EIO;  // the file shrank under us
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
                why = ErrnoText(ENOTDIR);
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
                why = ErrnoText(errno);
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
            why = ErrnoText(ELOOP);
            return std::nullopt;
        }
        if (!MayFollow(st, walked.empty() ? fs::path(".") : walked)) {
            why = "it is a symbolic link that another user planted in a shared directory";
            return std::nullopt;
        }
        std::error_code ec;
        const fs::path target = fs::read_symlink(next, ec);
        if (ec || target.empty()) {
            why = ec ? ec.message() : ErrnoText(ENOENT);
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
    if (const int injected = fault::Inject(fault::Operation::FlushDirectory)) return injected;
    Descriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) return errno;
    if (::fsync(fd.get()) != 0 && errno != EINVAL && errno != EROFS) return errno;
    return 0;
}

std::string TemporaryPrefix(const fs::path& target) {
    std::string prefix(".");
    prefix.append(target.filename().string()).append(".morvane-");
    return prefix;
}

fs::path JournalBeside(const fs::path& target) {
    return DirectoryOf(target) / (TemporaryPrefix(target) + "journal");
}

fs::path JournalInStateDirectory(const fs::path& target) {
    const std::string full = JournalTarget(target.string());
    const std::string_view piece(full);
    const std::string id = SixteenHexDigits(DigestOf(std::span(&piece, 1), DigestKind::Fnv1a));
    return fs::path(StateDirectory().utf8()) / (target.filename().string() + "-" + id + ".journal");
}

bool TrustworthyJournal(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_nlink == 1 &&
           (st.st_uid == ::geteuid() || st.st_uid == 0) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace morvane::profile::posix

namespace morvane::profile {

std::string JournalTarget(const NativePath& file) {
    return std::filesystem::absolute(file.utf8()).lexically_normal().string();
}

}  // namespace morvane::profile
