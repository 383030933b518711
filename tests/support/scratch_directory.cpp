// Temporary working directories and byte-exact file helpers for the tests.
#include "support/scratch_directory.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "files/file_system.h"

namespace morvane::testing {
namespace fs = std::filesystem;

// Gives a test its own directory tree, makes a folder in it current, and clears the tree away at
// the end. The constructor notes the former current directory before it moves, and the destructor
// returns there before it deletes. While the object lives, relative names given to the helpers
// land in the work folder.
ScratchDirectory::ScratchDirectory() : previous_(fs::current_path()) {
    std::random_device random;
    root_ = fs::temp_directory_path() / ("morvane-test-" + std::to_string(random()));
    fs::create_directories(root_ / "work");
#ifdef _WIN32
    // Windows has one Windows directory: the tests run one at a time and start it afresh.
    windows_ = FsPath(files::WindowsDirectory());
    fs::remove(windows_ / "morvane.INI");
#else
    // Lies beside the work folder, not in it, so a listing of the work folder does not show it.
    windows_ = root_ / "windows";
    fs::create_directories(windows_);
    setenv("XDG_CONFIG_HOME", windows_.c_str(), 1);
#endif
    fs::current_path(root_ / "work");
    // From here root_ is the work folder, which is why the destructor deletes its parent.
    root_ = root_ / "work";
}

ScratchDirectory::~ScratchDirectory() {
    // Windows does not remove a directory that is a process's current one.
    fs::current_path(previous_);
    std::error_code ec;
    // A test may have taken write permission from a directory, which would stop its entries from
    // being deleted.
    for (const auto& entry : fs::recursive_directory_iterator(root_.parent_path(), ec)) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(root_.parent_path(), ec);
#ifdef _WIN32
    fs::remove(windows_ / "morvane.INI", ec);
#endif
}

fs::path FsPath(const files::NativePath& path) {
    // Going through u8string makes the path read the bytes as UTF-8, not in the system's narrow
    // encoding.
    const std::string& text = path.utf8();
    return fs::path(std::u8string(text.begin(), text.end()));
}

files::NativePath NativeOf(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteBytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void MakeReadOnly(const fs::path& path) {
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

std::string ListDirectory(const fs::path& dir) {
    // The directory iterator promises no order; the set sorts the names so that a listing can be
    // compared with fixed text.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    std::string joined;
    for (const auto& name : names) joined += (joined.empty() ? "" : " ") + name;
    return joined;
}

}  // namespace morvane::testing
