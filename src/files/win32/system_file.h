// Win32 helpers shared by the save and recovery paths of the profile service's OS seam.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "files/fault_injection.h"
#include "files/file_primitives.h"
#include "files/file_read.h"
#include "files/native_path.h"
#include "files/write_result.h"

namespace morvane::files::win32 {

// An open handle as the file layer's primitives take it, and back.
inline SystemFile AsSystemFile(HANDLE file) { return reinterpret_cast<SystemFile>(file); }
inline HANDLE AsHandle(SystemFile file) { return reinterpret_cast<HANDLE>(file); }

// A path's UTF-8 text as the system spells it, in UTF-16; empty for bytes that are not UTF-8 (or
// a code unit without its pair, in its own three-byte sequence, as FromWide gives it).
std::wstring Wide(std::string_view utf8);
bool IsWide(std::string_view utf8);
// The system's UTF-16 text of a path as UTF-8, every code unit kept, paired or not.
NativePath FromWide(std::wstring_view wide);

// An open handle, closed when it goes.
class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& other) noexcept : h_(std::exchange(other.h_, INVALID_HANDLE_VALUE)) {}
    Handle& operator=(Handle&& other) noexcept {
        Reset(std::exchange(other.h_, INVALID_HANDLE_VALUE));
        return *this;
    }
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

// A scanner or an indexer often holds a file that was just written for a moment, without sharing
// delete access; what it refuses is tried again, backing off, for about a second in all.
inline bool Momentary(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_ACCESS_DENIED;
}

template <typename Call>
DWORD Retrying(Call call) {
    DWORD error = call();
    for (DWORD wait = 15; Momentary(error) && wait <= 480; wait *= 2) {
        Sleep(wait);
        error = call();
    }
    return error;
}

// Writes the pieces from `offset` on in chunks of at most 64 KiB, each one `operation` of the
// fault plan when one is given; the first error, or 0.
DWORD WriteAt(HANDLE file, std::uint64_t offset, std::span<const std::string_view> pieces,
              std::optional<fault::Operation> operation = std::nullopt);

// Sets the file's length, cutting or extending it.
bool SetLength(HANDLE file, std::uint64_t length);

// Makes the entries of the folder durable, as a file's flush makes its bytes: a name just made
// there survives a power cut. A file system that keeps no such order of its own (it refuses the
// flush of a folder) asks nothing more. The error, or 0.
DWORD FlushDirectory(const NativePath& folder);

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

// Which file the open handle is (the volume's serial number and the file's index), its size, its
// time of last write and its change time; nullopt, with the last error set, when the system
// cannot tell.
std::optional<FileStamp> StampOf(HANDLE file);

// True when `path` itself still names a file that stands as `expected` says, and so does the
// open file `held` where one is given: the last look before the file is replaced or overwritten,
// since another program may have put a file of its own in its place meanwhile.
bool StillNamesFile(const std::wstring& path, const FileStamp& expected,
                    HANDLE held = INVALID_HANDLE_VALUE);

// The path of the file that an open handle is, every link and junction on the way followed, its
// names spelt as the disk has them; nullopt, with the last error set, when the system cannot tell.
std::optional<NativePath> FinalPathOf(HANDLE file);

// Gives the file that the handle, opened with DELETE access, the path `to` (absolute: a relative
// one would be taken from the current directory) on the same volume, in one step, replacing a
// file of that name where `replace`, else refused by one. The error, or 0.
DWORD RenameHeld(HANDLE file, const NativePath& to, bool replace);

// Marks the file that the handle, opened with DELETE access, is to be removed once it is closed.
bool RemoveWhenClosed(HANDLE file);

// The path made absolute as the system itself does it (GetFullPathNameW): "." and ".." parts
// gone, "/" turned into "\"; nullopt, with the last error set, when it cannot be.
std::optional<NativePath> FullPathName(std::string_view utf8);

}  // namespace morvane::files::win32
