// Resolution of settings file names to paths, with the letter-case fallback of case-blind systems.
#include "profile/profile_path.h"

#include <algorithm>
#include <string>

#include "profile/file_system.h"

namespace morvane::profile {
namespace {

namespace fs = std::filesystem;

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    auto fold = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return fold(static_cast<unsigned char>(x)) == fold(static_cast<unsigned char>(y));
           });
}

fs::path WithCaseFallback(const fs::path& path) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(path, ec))) return path;
    const std::string wanted = path.filename().string();
    fs::path best;
    for (const auto& entry : fs::directory_iterator(path.parent_path(), ec)) {
        const fs::path candidate = entry.path();
        if (SameIgnoringCase(candidate.filename().string(), wanted) &&
            (best.empty() || candidate.filename() < best.filename())) {
            best = candidate;
        }
    }
    return best.empty() ? path : best;
}

}  // namespace

fs::path ResolveProfilePath(std::string_view fileName) {
    std::string name(fileName);
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.find('/') == std::string::npos) return WithCaseFallback(WindowsDirectory() / name);
    return WithCaseFallback(fs::absolute(fs::path(name)).lexically_normal());
}

}  // namespace morvane::profile
