// The file layer's primitives on POSIX: descriptors opened, positioned I/O, lengths, flushes, and
// the set-id bits and capabilities that a write strips.
#include "files/file_primitives.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "files/posix/system_file.h"
#include "files/reasons.h"

namespace morvane::files {
namespace {

using posix::Fd;

constexpr std::size_t kChunk = 1 << 16;
constexpr const char* kCapability = "security.capability";

// What a write takes from the file, kept to be given back after the last one: its set-id bits,
// which the kernel clears when the writer lacks CAP_FSETID, and its file capabilities, which it
// clears for every writer.
class StrippedByWrites {
public:
    StrippedByWrites(int fd, const struct stat& st) : mode_(st.st_mode & 07777), owner_(st.st_uid) {
        const ssize_t size = ::fgetxattr(fd, kCapability, nullptr, 0);
        if (size <= 0) return;
        capability_.resize(static_cast<std::size_t>(size));
        if (::fgetxattr(fd, kCapability, capability_.data(), capability_.size()) != size) {
            capability_.clear();
        }
    }
    // As recorded: `mode` with its set-id bits, `capability` empty for none.
    explicit StrippedByWrites(const TakenByWrites& taken)
        : mode_(taken.mode & 07777), owner_(taken.owner), capability_(taken.capability) {}
    mode_t mode() const { return mode_; }
    const std::string& capability() const { return capability_; }

    // Why they could not be given back, checked before anything is written: set-id bits are only
    // the owner's (or root's) to set, file capabilities only a holder of CAP_SETFCAP's, which
    // setting them to what they are shows. Empty when they can.
    std::string WhyNotRestorable(int fd) const {
        if ((mode_ & (S_ISUID | S_ISGID)) && ::geteuid() != owner_ && ::geteuid() != 0) {
            return "its set-user-ID or set-group-ID bit would be lost, and only its owner may set "
                   "it again";
        }
        if (!capability_.empty() && ::fsetxattr(fd, kCapability, capability_.data(),
                                                capability_.size(), XATTR_REPLACE) != 0) {
            return "its file capabilities would be lost, and they cannot be set again: " +
                   ErrorText(errno);
        }
        return {};
    }

    // The errno value of giving them back, or 0; each is tried whatever became of the other.
    int Restore(int fd) const {
        int error = 0;
        if ((mode_ & (S_ISUID | S_ISGID)) && ::fchmod(fd, mode_) != 0) error = errno;
        if (!capability_.empty() &&
            ::fsetxattr(fd, kCapability, capability_.data(), capability_.size(), 0) != 0 &&
            !error) {
            error = errno;
        }
        return error;
    }

private:
    mode_t mode_;
    uid_t owner_;
    std::string capability_;
};

}  // namespace

bool CloseFile(SystemFile file) { return ::close(Fd(file)) == 0; }

OpenFile OpenToLookAt(const NativePath& path, bool& missing) {
    OpenFile file(::open(path.utf8().c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    missing = !file.valid() && errno == ENOENT;
    return file;
}

OpenFile OpenToPutBack(const NativePath& path) {
    OpenFile file(
        ::open(path.utf8().c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (file.valid() && (::fstat(Fd(file.get()), &st) != 0 || !S_ISREG(st.st_mode))) file.Reset();
    return file;
}

bool ReadAt(SystemFile file, std::uint64_t offset, std::size_t length, std::string& out) {
    out.resize(length);
    std::size_t filled = 0;
    while (filled < length) {
        const ssize_t n = ::pread(Fd(file), out.data() + filled, length - filled,
                                  static_cast<off_t>(offset + filled));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = kChangedWhileRead;  // the file shrank under us
            return false;
        }
        filled += static_cast<std::size_t>(n);
    }
    return true;
}

int WriteAt(SystemFile file, std::uint64_t offset, std::span<const std::string_view> pieces,
            std::optional<fault::Operation> step) {
    for (std::string_view piece : pieces) {
        while (!piece.empty()) {
            const std::size_t chunk = std::min(piece.size(), kChunk);
            const int error = fault::Attempt(step, [&] {
                for (std::size_t done = 0; done < chunk;) {
                    const ssize_t n = ::pwrite(Fd(file), piece.data() + done, chunk - done,
                                               static_cast<off_t>(offset + done));
                    if (n < 0 && errno != EINTR) return errno;
                    if (n > 0) done += static_cast<std::size_t>(n);
                }
                return 0;
            });
            if (error) return error;
            piece.remove_prefix(chunk);
            offset += chunk;
        }
    }
    return 0;
}

int SetLength(SystemFile file, std::uint64_t length, std::optional<fault::Operation> step) {
    const auto call = [&] { return ::ftruncate(Fd(file), static_cast<off_t>(length)) == 0; };
    return fault::Attempt(step, call);
}

int FlushFile(SystemFile file, std::optional<fault::Operation> step) {
    return fault::Attempt(step, [&] { return ::fsync(Fd(file)) == 0; });
}

int FlushFolder(const NativePath& folder) {
    return fault::Attempt(fault::Operation::FlushDirectory, [&] {
        const OpenFile opened(::open(folder.utf8().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!opened.valid()) return errno;
        // A file system that cannot flush a folder keeps no such order to flush.
        if (::fsync(Fd(opened.get())) != 0 && errno != EINVAL && errno != EROFS) return errno;
        return 0;
    });
}

TakenByWrites TakenBySave(SystemFile file, const SaveJournal& journal, std::uint32_t writer) {
    struct stat st {};
    if (file == kNoFile || ::fstat(Fd(file), &st) != 0) return {};
    const StrippedByWrites now(Fd(file), st);
    mode_t mode = now.mode();
    if (writer == 0 || writer == st.st_uid) mode |= journal.mode & (S_ISUID | S_ISGID);
    const bool capabilityRecorded = writer == 0 && !journal.capability.empty();
    return {mode, st.st_uid, capabilityRecorded ? journal.capability : now.capability()};
}

int GiveBack(SystemFile file, const TakenByWrites& taken) {
    return StrippedByWrites(taken).Restore(Fd(file));
}

std::string WhyTakenCannotBeGivenBack(SystemFile file, const TakenByWrites& taken) {
    return StrippedByWrites(taken).WhyNotRestorable(Fd(file));
}

}  // namespace morvane::files
