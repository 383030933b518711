// POSIX reads of settings files: small ones into a buffer, large ones mapped under a SIGBUS guard.
#include "files/file_read.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

#include "files/posix/system_file.h"
#include "files/reasons.h"

namespace morvane::files {
namespace {

namespace fs = std::filesystem;

// Below this one read costs less than making and tearing down a mapping.
constexpr std::uint64_t kMapFrom = 256 << 10;

// A mapping whose file is cut under it raises SIGBUS on the first access past the new end. The
// guard puts zero pages in place of the rest of the mapping and marks it cut, so the access goes
// on, and its owner sees Changed() and reads the file again.
struct GuardedRange {
    std::atomic<bool> taken{false};
    std::atomic<char*> begin{nullptr};
    std::atomic<char*> end{nullptr};
    std::atomic<bool> cut{false};
};

GuardedRange guardedRanges[8];
struct sigaction previousBusAction;
long pageSize = 0;

void OnBusError(int signal, siginfo_t* info, void* context) {
    char* const at = static_cast<char*>(info->si_addr);
    for (GuardedRange& range : guardedRanges) {
        char* const begin = range.begin.load();
        char* const end = range.end.load();
        if (!begin || at < begin || at >= end) continue;
        char* const page = begin + (at - begin) / pageSize * pageSize;
        if (::mmap(page, static_cast<std::size_t>(end - page), PROT_READ,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED) {
            break;
        }
        range.cut = true;
        return;
    }
    // Not a guarded mapping: what would have happened without this handler happens.
    if (previousBusAction.sa_flags & SA_SIGINFO) {
        previousBusAction.sa_sigaction(signal, info, context);
    } else if (previousBusAction.sa_handler != SIG_DFL && previousBusAction.sa_handler != SIG_IGN) {
        previousBusAction.sa_handler(signal);
    } else {
        ::signal(SIGBUS, SIG_DFL);  // the access is made again and ends the process
    }
}

void InstallGuard() {
    static std::once_flag once;
    std::call_once(once, [] {
        pageSize = ::sysconf(_SC_PAGESIZE);
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &previousBusAction);
    });
}

class GuardedMapping final : public FileBytes::Mapping {
public:
    GuardedMapping(int fd, char* base, std::size_t size, GuardedRange& range)
        : fd_(fd), base_(base), size_(size), range_(range) {}
    ~GuardedMapping() override {
        range_.begin = nullptr;
        ::munmap(base_, size_);
        range_.end = nullptr;
        range_.taken = false;
    }
    GuardedMapping(const GuardedMapping&) = delete;
    GuardedMapping& operator=(const GuardedMapping&) = delete;

    const char* base() const { return base_; }
    bool Rewritten(const FileStamp& asRead) const override {
        struct stat st {};
        return ::fstat(fd_.get(), &st) != 0 || posix::StampOf(st) != asRead;
    }
    bool Changed() const override {
        struct stat st {};
        return range_.cut || ::fstat(fd_.get(), &st) != 0 ||
               static_cast<std::uint64_t>(st.st_size) != size_;
    }

private:
    posix::Descriptor fd_;
    char* base_;
    std::size_t size_;
    GuardedRange& range_;
};

GuardedRange* TakeRange() {
    for (GuardedRange& range : guardedRanges) {
        if (!range.taken.exchange(true)) return &range;
    }
    return nullptr;
}

// A mapping that owns `fd` once it is made; nullptr where there is none, for a plain read instead.
std::unique_ptr<GuardedMapping> Map(int fd, std::size_t size) {
    InstallGuard();
    GuardedRange* range = TakeRange();
    if (!range) return nullptr;
    int flags = MAP_PRIVATE;
#ifdef MAP_POPULATE
    flags |= MAP_POPULATE;  // one call fills the page tables, instead of a fault every 64 KiB
#endif
    void* base = ::mmap(nullptr, size, PROT_READ, flags, fd, 0);
    if (base == MAP_FAILED) {
        range->taken = false;
        return nullptr;
    }
    char* const begin = static_cast<char*>(base);
    range->cut = false;
    range->end = begin + (size + static_cast<std::size_t>(pageSize) - 1) /
                             static_cast<std::size_t>(pageSize) *
                             static_cast<std::size_t>(pageSize);
    range->begin = begin;
    return std::make_unique<GuardedMapping>(fd, begin, size, *range);
}

}  // namespace

FileRead ReadRegularFile(const NativePath& path, ReadMethod method) {
    const int opened = ::open(path.utf8().c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (opened < 0) {
        if (errno == ENOENT) return {};
        return {ReadStatus::Unreadable, {}, posix::ErrorText(errno)};
    }
    posix::Descriptor fd(opened);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return {ReadStatus::Unreadable, {}, posix::ErrorText(errno)};
    if (S_ISDIR(st.st_mode)) return {ReadStatus::Unreadable, {}, kDirectory};
    if (!S_ISREG(st.st_mode)) return {ReadStatus::Unreadable, {}, kNotARegularFile};
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > kMaxFileBytes) return {ReadStatus::TooLarge, {}, TooLargeReason(size)};
    if (method == ReadMethod::MapLargeFiles && size >= kMapFrom) {
        if (auto mapping = Map(fd.get(), static_cast<std::size_t>(size))) {
            // The mapping keeps it, to see whether the file changes size, and for a save to copy
            // the unchanged bytes from.
            fd.release();
            const std::string_view view(mapping->base(), static_cast<std::size_t>(size));
            return {ReadStatus::Read, FileBytes(std::move(mapping), view), {}, posix::StampOf(st)};
        }
    }
    const int read = fd.get();
    FileRead result = ReadToEnd(
        size,
        [read](char* into, std::size_t most) -> std::int64_t {
            for (;;) {
                const ssize_t n = ::read(read, into, most);
                if (n >= 0 || errno != EINTR) return n;
            }
        },
        [] { return posix::ErrorText(errno); });
    result.stamp = posix::StampOf(st);
    return result;
}

}  // namespace morvane::files
