// Sparse files for the tests: a size far beyond the disk's free space that costs no disk space.
#pragma once

#include <cstdint>
#include <filesystem>

namespace morvane::testing {

// Sets the existing file's size to `size` through the system's own calls, keeping its first bytes
// and leaving the rest a hole; false when the system refuses. std::filesystem::resize_file is no
// substitute: the mingw-w64 runtime writes the added zeros, so it fails beyond the free space.
bool ResizeSparse(const std::filesystem::path& path, std::uint64_t size);

}  // namespace morvane::testing
