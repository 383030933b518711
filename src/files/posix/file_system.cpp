// POSIX path calls of the profile service: where Morvane's own files live, and what a name means.
#include "files/file_system.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

#include "files/posix/system_file.h"
#include "files/reasons.h"

namespace morvane::files {
namespace {

namespace fs = std::filesystem;

// $HOME when it names a directory, else the password database's entry: never the current
// directory, where Morvane's own files have no business.
fs::path HomeDirectory() {
    const char* home = std::getenv("HOME");
    if (home && fs::path(home).is_absolute()) return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) {
        if (fs::path(entry->pw_dir).is_absolute()) return entry->pw_dir;
    }
    // No home at all: a place that cannot exist, so that writes fail rather than stray.
    return "/nonexistent";
}

// `$variable` when it holds an absolute path, else `fallback` under the home directory.
fs::path XdgDirectory(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    if (value && fs::path(value).is_absolute()) return value;
    return HomeDirectory() / fallback;
}

}  // namespace

NativePath WindowsDirectory() {
    const fs::path dir = XdgDirectory("XDG_CONFIG_HOME", ".config");
    // Made for this user alone, as the folders of a user's settings are; one that exists is left
    // as it is. A failure shows in the save that needs it.
    posix::MakeDirectoriesDurably(dir, 0700);
    return dir.string();
}

NativePath StateDirectory() {
    return (XdgDirectory("XDG_STATE_HOME", ".local/state") / "morvane").string();
}

bool IsUsableName(std::string_view) { return true; }

std::optional<NativePath> AbsolutePath(std::string_view name, std::string& problem) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(fs::path(name), ec);
    if (ec) {
        problem = ec == std::errc::no_such_file_or_directory
                      ? kCurrentDirectoryGone
                      : "the current directory cannot be found: " + ErrorText(ec.value());
        return std::nullopt;
    }
    return absolute.lexically_normal().string();
}

bool Exists(const NativePath& path) {
    struct stat st {};
    return ::lstat(path.utf8().c_str(), &st) == 0;
}

std::vector<std::string> NamesIn(const NativePath& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder.utf8(), ec), end; !ec && it != end; it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    return names;
}

void Pause(std::chrono::milliseconds time) { std::this_thread::sleep_for(time); }

std::chrono::milliseconds Now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

void CreateDirectories(const NativePath& folder) {
    posix::MakeDirectoriesDurably(folder.utf8(), 0777);
}

}  // namespace morvane::files
