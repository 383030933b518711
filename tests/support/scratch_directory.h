// A fresh temporary directory that a test works in: it becomes the current directory, and holds
// its own stand-in for the Windows directory, so no test touches a real settings file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "files/native_path.h"

namespace morvane::testing {

class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return root_; }
    // Where a bare settings file name such as morvane.INI lives during the test.
    const std::filesystem::path& windowsDirectory() const { return windows_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path root_;
    std::filesystem::path windows_;
};

// The OS seam's paths are UTF-8 text; the tests' own are std::filesystem's.
std::filesystem::path FsPath(const files::NativePath& path);
files::NativePath NativeOf(const std::filesystem::path& path);

std::string ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, std::string_view bytes);
// Takes every write permission away: read-only to Morvane, even for root or on Windows.
void MakeReadOnly(const std::filesystem::path& path);
// The names in a directory, sorted.
std::string ListDirectory(const std::filesystem::path& dir);

}  // namespace morvane::testing
