// POSIX file calls of the profile service: non-blocking reads, and where Morvane's own files live.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

std::optional<std::string> ReadRegularFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<std::string> bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // Read straight into the string; one spare byte tells whether the file grew meanwhile.
        std::string data(static_cast<std::size_t>(st.st_size) + 1, '\0');
        std::size_t filled = 0;
        for (;;) {
            if (filled == data.size()) data.resize(data.size() * 2);
            const ssize_t n = ::read(fd, data.data() + filled, data.size() - filled);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            if (n == 0) {
                data.resize(filled);
                bytes = std::move(data);
                break;
            }
            filled += static_cast<std::size_t>(n);
        }
    }
    ::close(fd);
    return bytes;
}

fs::path WindowsDirectory() {
    const fs::path dir = XdgDirectory("XDG_CONFIG_HOME", ".config");
    std::error_code ec;
    fs::create_directories(dir, ec);
    return dir;
}

fs::path StateDirectory() { return XdgDirectory("XDG_STATE_HOME", ".local/state") / "morvane"; }

}  // namespace morvane::profile
