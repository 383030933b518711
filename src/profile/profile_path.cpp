// Resolution of settings file names to paths: the letter-case fallback of case-blind systems and
// the VirtualStore copy of Windows' file virtualization. Uses only the non-throwing path calls.
#include "profile/profile_path.h"

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>

#include "profile/file_system.h"
#include "profile/virtual_store.h"

namespace morvane::profile {
namespace {

namespace fs = std::filesystem;

bool SameIgnoringCase(const fs::path::string_type& a, const fs::path::string_type& b) {
    auto fold = [](auto c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](auto x, auto y) { return fold(x) == fold(y); });
}

bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

fs::path WithCaseFallback(const fs::path& path) {
    if (Exists(path)) return path;
    const fs::path::string_type wanted = path.filename().native();
    fs::path best;
    std::error_code ec;
    for (fs::directory_iterator it(path.parent_path(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const fs::path candidate = it->path();
        if (SameIgnoringCase(candidate.filename().native(), wanted) &&
            (best.empty() || candidate.filename().native() < best.filename().native())) {
            best = candidate;
        }
    }
    return best.empty() ? path : best;
}

// The name as a path; Windows' narrow-to-wide conversion refuses some byte sequences.
std::optional<fs::path> PathOf(const std::string& name) {
    try {
        return fs::path(name);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

ProfileLocation ResolveProfilePath(std::string_view fileName) {
    std::string name(fileName);
    std::replace(name.begin(), name.end(), '\\', '/');
    const auto relative = PathOf(name);
    if (!relative) return {{}, {}, "the file name cannot be used on this system"};
    fs::path original;
    if (name.find('/') == std::string::npos) {
        original = WithCaseFallback(WindowsDirectory() / *relative);
    } else {
        std::error_code ec;
        const fs::path absolute = fs::absolute(*relative, ec);
        if (ec) {
            return {{},
                    {},
                    ec == std::errc::no_such_file_or_directory
                        ? "the current directory no longer exists"
                        : "the current directory cannot be found: " + ec.message()};
        }
        original = WithCaseFallback(absolute.lexically_normal());
    }
    const fs::path copy = VirtualStoreCopy(original, SystemVirtualizedFolders());
    return {!copy.empty() && Exists(copy) ? copy : original, copy, {}};
}

std::string DisplayName(const fs::path& path) {
    try {
        const std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    } catch (const std::exception&) {
        return "(a name that cannot be shown)";
    }
}

}  // namespace morvane::profile
