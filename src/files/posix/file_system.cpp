// POSIX path calls of the file layer: where Morvane's own files live, what a name means, and the
// file that a path finally leads to.
#include "files/file_system.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include "files/file_primitives.h"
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

// The kernel's rule for links in sticky world-writable directories such as /tmp: one is followed
// only by its owner or when the directory's owner owns it too. Applied here whatever the machine's
// fs.protected_symlinks says, so that a planted link cannot aim a save at another user's file.
bool MayFollow(const struct stat& link, const fs::path& dir) {
    struct stat dirSt {};
    if (::stat(dir.c_str(), &dirSt) != 0) return false;
    const bool shared = (dirSt.st_mode & S_ISVTX) && (dirSt.st_mode & S_IWOTH);
    return !shared || link.st_uid == ::geteuid() || link.st_uid == dirSt.st_uid;
}

// The file that `path` finally names once its symbolic links are followed, each only where the
// kernel's protected-symlinks rule would let this user follow it; nullopt with the reason when a
// link cannot or may not be followed.
std::optional<fs::path> FollowLinksSafely(fs::path path, std::string& why) {
    // The path is walked one component at a time, as the kernel does, so that a link is met in
    // every component and in every link's target, not only in the last. What has been walked holds
    // no link, so ".." after a link goes to the parent of where the link led.
    std::vector<fs::path> ahead;  // the components still to walk, the next one last
    const auto walkBefore = [&ahead](const fs::path& next) {
        const std::size_t at = ahead.size();
        ahead.insert(ahead.end(), next.begin(), next.end());
        std::reverse(ahead.begin() + static_cast<std::ptrdiff_t>(at), ahead.end());
    };
    walkBefore(path);
    fs::path walked;
    bool walkedIsDirectory = true;
    int linksFollowed = 0;
    while (!ahead.empty()) {
        const fs::path component = std::move(ahead.back());
        ahead.pop_back();
        if (component == "/") {
            walked = component;
            walkedIsDirectory = true;
            continue;
        }
        if (component.empty() || component == "." || component == "..") {
            if (!walkedIsDirectory) {
                why = ErrorText(ENOTDIR);
                return std::nullopt;
            }
            if (component != "..") continue;
            if (walked.empty() || walked.filename() == "..")
                walked /= component;
            else if (walked != "/")
                walked = walked.parent_path();
            continue;
        }
        const fs::path next = walked / component;
        struct stat st {};
        if (::lstat(next.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                why = ErrorText(errno);
                return std::nullopt;
            }
            // Nothing beyond a missing component can be a link: what follows names a new file, or
            // fails when it is opened.
            fs::path missing = next;
            for (auto it = ahead.rbegin(); it != ahead.rend(); ++it) missing /= *it;
            return missing;
        }
        if (!S_ISLNK(st.st_mode)) {
            walked = next;
            walkedIsDirectory = S_ISDIR(st.st_mode);
            continue;
        }
        if (++linksFollowed > 40) {
            why = ErrorText(ELOOP);
            return std::nullopt;
        }
        if (!MayFollow(st, walked.empty() ? fs::path(".") : walked)) {
            why = "it is a symbolic link that another user planted in a shared directory";
            return std::nullopt;
        }
        std::error_code ec;
        const fs::path target = fs::read_symlink(next, ec);
        if (ec || target.empty()) {
            why = ErrorText(ec ? ec.value() : ENOENT);
            return std::nullopt;
        }
        walkBefore(target);
    }
    return walked;
}

// Makes the directory and those above it that are missing, each new one (given `mode`) flushed
// into its parent, so that what is put in it outlives a power cut; the errno value, or 0.
int MakeDirectoriesDurably(const fs::path& dir, mode_t mode) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    const fs::path parent = dir.parent_path();
    if (parent.empty() || parent == dir) return errno;
    if (const int error = MakeDirectoriesDurably(parent, mode)) return error;
    if (::mkdir(dir.c_str(), mode) != 0 && errno != EEXIST) return errno;
    return FlushFolder(parent.string());
}

}  // namespace

NativePath WindowsDirectory() {
    const fs::path dir = XdgDirectory("XDG_CONFIG_HOME", ".config");
    // Made for this user alone, as the folders of a user's settings are; one that exists is left
    // as it is. A failure shows in the save that needs it.
    MakeOwnFolderDurably(dir.string());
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

void CreateDirectories(const NativePath& folder) { MakeDirectoriesDurably(folder.utf8(), 0777); }

int MakeOwnFolderDurably(const NativePath& folder) {
    return MakeDirectoriesDurably(folder.utf8(), 0700);
}

std::optional<NativePath> FileThePathLeadsTo(const NativePath& path, std::string& why) {
    const auto target = FollowLinksSafely(path.utf8(), why);
    if (!target) return std::nullopt;
    return NativePath(target->string());
}

std::optional<NativePath> FileThePathLeadsTo(const NativePath& path) {
    std::string why;
    return FileThePathLeadsTo(path, why);
}

}  // namespace morvane::files
