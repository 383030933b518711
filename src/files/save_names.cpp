// The names of a save's temporary files and journals.
#include "files/save_names.h"

#include "files/file_system.h"
#include "files/save_journal.h"

namespace morvane::files {

std::string TemporaryPrefix(const NativePath& target) {
    return "." + std::string(target.filename()) + ".morvane-";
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
