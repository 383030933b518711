// The platform-neutral half of reading a settings file: the growing buffer and the size limit.
#include "files/file_read.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace morvane::files {

// Reads through the readSome callback into one buffer, doubled when full and handed to FileBytes
// without a final copy. The limit is tested on the expected size before allocating and on the
// bytes counted after each read; TooLargeReason words both refusals.
std::string TooLargeReason(std::uint64_t bytes) {
    // Tenths are cut, not rounded: 1,218 MiB gives 11, shown as 1.1.
    const std::uint64_t tenths = (bytes >> 20) * 10 / 1024;
    return "the file is " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) +
           " GiB, more than the " + std::to_string(kMaxFileBytes >> 30) + " GiB that Morvane reads";
}

FileRead ReadToEnd(std::uint64_t expected,
                   const std::function<std::int64_t(char*, std::size_t)>& readSome,
                   const std::function<std::string()>& failure) {
    if (expected > kMaxFileBytes) return {ReadStatus::TooLarge, {}, TooLargeReason(expected)};
    const auto noMemory = [] {
        return FileRead{ReadStatus::Unreadable, {}, "there is not enough memory to read it"};
    };
    // With the spare byte, a file of the expected size reaches its final 0 without growing the
    // buffer.
    std::size_t capacity = static_cast<std::size_t>(expected) + 1;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[capacity]);
    if (!buffer) return noMemory();
    std::size_t filled = 0;
    for (;;) {
        const std::int64_t n = readSome(buffer.get() + filled, capacity - filled);
        if (n < 0) return {ReadStatus::Unreadable, {}, failure()};
        if (n == 0) return {ReadStatus::Read, FileBytes(std::move(buffer), filled), {}};
        filled += static_cast<std::size_t>(n);
        if (filled > kMaxFileBytes) return {ReadStatus::TooLarge, {}, TooLargeReason(filled)};
        if (filled == capacity) {
            // Here filled is at most the limit, so the capped capacity still exceeds it and the
            // next read has room.
            capacity = static_cast<std::size_t>(
                std::min<std::uint64_t>(std::uint64_t{capacity} * 2, kMaxFileBytes + 1));
            std::unique_ptr<char[]> grown(new (std::nothrow) char[capacity]);
            if (!grown) return noMemory();
            std::memcpy(grown.get(), buffer.get(), filled);
            buffer = std::move(grown);
        }
    }
}

}  // namespace morvane::files
