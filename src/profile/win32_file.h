// Win32 helpers shared by the save and recovery paths of the profile service's OS seam.
#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "profile/fault_injection.h"
#include "profile/write_result.h"

namespace morvane::profile::win32 {

std::string ErrorText(DWORD error);

// A failure with the reason for `error`, marked when the system refused for lack of access.
WriteResult Failure(DWORD error);

// An open handle, closed when it goes.
class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return h_; }
    bool Close() {
        const HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return h == INVALID_HANDLE_VALUE || CloseHandle(h) != 0;
    }
    void Reset(HANDLE h) {
        Close();
        h_ = h;
    }

private:
    HANDLE h_;
};

// The Windows error of an operation: the fault plan's, or the call's own when the call fails.
template <typename Call>
DWORD Failed(fault::Operation operation, Call call) {
    if (const int injected = fault::Inject(operation)) return static_cast<DWORD>(injected);
    return call() ? 0 : GetLastError();
}

// Writes the pieces from `offset` on in chunks of at most 64 KiB, each one `operation` of the
// fault plan when one is given; the first error, or 0.
DWORD WriteAt(HANDLE file, std::uint64_t offset, std::span<const std::string_view> pieces,
              std::optional<fault::Operation> operation = std::nullopt);

// `length` bytes from `offset` on; false when they cannot all be read.
bool ReadAt(HANDLE file, std::uint64_t offset, std::size_t length, std::string& out);

// Which file an open handle is: its volume and its index on the volume.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    std::uint64_t size = 0;
    DWORD links = 0;
    DWORD attributes = 0;
};
std::optional<FileIdentity> IdentityOf(HANDLE file);

// The name prefix of a save's temporary files beside `target`.
std::wstring TemporaryPrefix(const std::filesystem::path& target);

// The two places a journal of a save in place can be: beside the file, and in Morvane's own
// state directory when the file's folder refuses new files.
std::filesystem::path JournalBeside(const std::filesystem::path& target);
std::filesystem::path JournalInStateDirectory(const std::filesystem::path& target);

}  // namespace morvane::profile::win32
