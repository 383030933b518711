// POSIX reads of settings files: one sized read into memory of their own, whatever the size.
#include "files/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/posix/system_file.h"
#include "files/reasons.h"

namespace morvane::files {

FileRead ReadRegularFile(const NativePath& path) {
    const int opened = ::open(path.utf8().c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (opened < 0) {
        if (errno == ENOENT) return {};
        return {ReadStatus::Unreadable, {}, ErrorText(errno)};
    }
    posix::Descriptor fd(opened);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return {ReadStatus::Unreadable, {}, ErrorText(errno)};
    if (S_ISDIR(st.st_mode)) return {ReadStatus::Unreadable, {}, kDirectory};
    if (!S_ISREG(st.st_mode)) return {ReadStatus::Unreadable, {}, kNotARegularFile};
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > kMaxFileBytes) return {ReadStatus::TooLarge, {}, TooLargeReason(size)};
    const int read = fd.get();
    FileRead result = ReadToEnd(
        size,
        [read](char* into, std::size_t most) -> std::int64_t {
            for (;;) {
                const ssize_t n = ::read(read, into, most);
                if (n >= 0 || errno != EINTR) return n;
            }
        },
        [] { return ErrorText(errno); });
    result.stamp = posix::StampOf(st);
    return result;
}

}  // namespace morvane::files
