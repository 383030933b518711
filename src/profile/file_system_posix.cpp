// Where Morvane's own files live on POSIX systems: the settings and the state directory.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "profile/file_system.h"

namespace morvane::profile {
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

fs::path WindowsDirectory() {
    const fs::path dir = XdgDirectory("XDG_CONFIG_HOME", ".config");
    std::error_code ec;
    fs::create_directories(dir, ec);
    return dir;
}

fs::path StateDirectory() { return XdgDirectory("XDG_STATE_HOME", ".local/state") / "morvane"; }

}  // namespace morvane::profile
