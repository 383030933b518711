// Reading a settings file whole into memory: bounded in size, never blocking, not zero-filled first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "files/native_path.h"

namespace morvane::files {

// Larger files are not read: no IDE settings file comes near it, and memory stays bounded.
inline constexpr std::uint64_t kMaxFileBytes = std::uint64_t{1} << 30;

// Which file a read found, and how it stood then: its identity (device and inode; on Windows the
// volume's serial number and the file's index), its size, its time of last modification and its
// change time, which every write moves and which, unlike the first, no writer can set back. A
// save compares it with the file it is about to write, to tell whether that is still the file its
// text was made from.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // in the platform's own units
    std::int64_t changed = 0;   // likewise
    bool operator==(const FileStamp&) const = default;
};

// The bytes of a file that was read, in memory of their own: no later write to the file changes them.
class FileBytes {
public:
    FileBytes() = default;
    FileBytes(std::unique_ptr<char[]> buffer, std::size_t size)
        : buffer_(std::move(buffer)), view_(buffer_.get(), size) {}

    std::string_view view() const { return view_; }

private:
    std::unique_ptr<char[]> buffer_;
    std::string_view view_;
};

enum class ReadStatus { Read, Missing, Unreadable, TooLarge };

struct FileRead {
    FileRead() = default;
    FileRead(ReadStatus status, FileBytes bytes, std::string reason, FileStamp stamp = {})
        : status(status), bytes(std::move(bytes)), reason(std::move(reason)), stamp(stamp) {}

    ReadStatus status = ReadStatus::Missing;
    FileBytes bytes;     // when Read
    std::string reason;  // when Unreadable or TooLarge: why, for a person
    FileStamp stamp;     // when Read: the file as it stood when it was opened
};

// A FIFO or a device is refused before anything is read from it; the size is checked before any
// memory is taken, and a file that grows past the limit while it is read is too large.
FileRead ReadRegularFile(const NativePath& path);

// Names the size: "the file is 64.0 GiB, more than the 1 GiB that Morvane reads".
std::string TooLargeReason(std::uint64_t bytes);

// For the platform files: reads to the end through `readSome` (the count read, 0 at the end,
// below 0 on failure, when `failure` tells why) into uninitialised memory sized for `expected`
// bytes and one more, which shows whether the file grew meanwhile; a growing file is read on, up
// to the limit.
FileRead ReadToEnd(std::uint64_t expected,
                   const std::function<std::int64_t(char* into, std::size_t most)>& readSome,
                   const std::function<std::string()>& failure);

}  // namespace morvane::files
