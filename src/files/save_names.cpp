// The names of a save's temporary files and journals.
#include "files/save_names.h"

#include <algorithm>

#include "files/file_system.h"
#include "files/save_journal.h"

namespace morvane::files {

std::string TemporaryPrefix(const NativePath& target) {
    std::string prefix(".");
    prefix.append(target.filename()).append(".morvane-");
    return prefix;
}

std::string WritingSuffix(std::string_view id) { return "writing-" + std::string(id); }
std::string CompleteSuffix(std::string_view id) { return "saved-" + std::string(id); }

TemporaryKind KindOfTemporary(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) return TemporaryKind::Other;
    std::string_view rest = name.substr(prefix.size());
    const auto isId = [](std::string_view id) {
        return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        });
    };
    if (rest.starts_with("writing-") && isId(rest.substr(8))) return TemporaryKind::Writing;
    if (rest.starts_with("saved-") && isId(rest.substr(6))) return TemporaryKind::Complete;
    if (!rest.empty() &&
        std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return TemporaryKind::Complete;
    }
    return TemporaryKind::Other;
}

NativePath JournalBeside(const NativePath& target) {
    return target.parent() / (TemporaryPrefix(target) + "journal");
}

NativePath JournalInStateDirectory(std::uint64_t volume, std::uint64_t fileId) {
    return StateDirectory() /
           (SixteenHexDigits(volume) + "-" + SixteenHexDigits(fileId) + ".journal");
}

std::string JournalTarget(const NativePath& file) {
    std::string ignored;
    return AbsolutePath(file.utf8(), ignored).value_or(file).utf8();
}

}  // namespace morvane::files
