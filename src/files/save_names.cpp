// The names of a save's temporary files and journals.
#include "files/save_names.h"

#include "files/file_system.h"
#include "files/save_journal.h"

namespace morvane::files {

NativePath FolderOf(const NativePath& file) {
    const NativePath folder = file.parent();
    // A bare name such as "notes.txt" has an empty parent; "." gives callers a folder to flush.
    return folder.empty() ? NativePath(".") : folder;
}

std::string TemporaryPrefix(const NativePath& target) {
    // For "notes.txt" the prefix is ".notes.txt.morvane-", so its journal is
    // ".notes.txt.morvane-journal".
    std::string prefix(".");
    prefix.append(target.filename()).append(".morvane-");
    return prefix;
}

NativePath WritingTemporary(const NativePath& target) {
    return target.parent() / (TemporaryPrefix(target) + "writing");
}

NativePath CompleteTemporary(const NativePath& target) {
    return target.parent() / (TemporaryPrefix(target) + "saved");
}

namespace {

// The letters and digits of an id; with `digitsOnly`, the digits alone.
bool IsId(std::string_view id, bool digitsOnly) {
    // Without this, a bare "writing-" or "saved-" would pass for a save's name.
    if (id.empty()) return false;
    for (const char c : id) {
        const bool digit = c >= '0' && c <= '9';
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!digit && (digitsOnly || !letter)) return false;
    }
    return true;
}

}  // namespace

// Recovery puts only a Complete file in a missing target's place, so a torn one must not be
// classed so. "journal", with seven letters, fits no form and comes out as Other, which keeps
// journals out of the leftovers.
TemporaryKind KindOfTemporary(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) return TemporaryKind::Other;
    const std::string_view rest = name.substr(prefix.size());
    constexpr std::string_view kWriting = "writing-";
    constexpr std::string_view kSaved = "saved-";
    if (rest == "writing" ||
        (rest.starts_with(kWriting) && IsId(rest.substr(kWriting.size()), false))) {
        return TemporaryKind::Writing;
    }
    if (rest == "saved" || (rest.starts_with(kSaved) && IsId(rest.substr(kSaved.size()), false))) {
        return TemporaryKind::Complete;
    }
    // Tested before the six-character form, which digits alone would fit too: "123456" is
    // Complete, "12345a" Writing.
    if (IsId(rest, true)) return TemporaryKind::Complete;
    // Six letters or digits: 0.5.0's own suffix on POSIX, which the save renamed at once.
    return rest.size() == 6 && IsId(rest, false) ? TemporaryKind::Writing : TemporaryKind::Other;
}

NativePath JournalBeside(const NativePath& target) {
    return target.parent() / (TemporaryPrefix(target) + "journal");
}

// Both numbers are padded to full width: volume 1 and file 255 give
// "0000000000000001-00000000000000ff.journal".
NativePath JournalInStateDirectory(std::uint64_t volume, std::uint64_t fileId) {
    return StateDirectory() /
           (SixteenHexDigits(volume) + "-" + SixteenHexDigits(fileId) + ".journal");
}

// Callers try these in order and stop at the first that settles their question, so the journal
// beside the file takes precedence.
std::array<NativePath, 2> JournalPlaces(const NativePath& target, std::uint64_t volume,
                                        std::uint64_t fileId) {
    return {JournalBeside(target), JournalInStateDirectory(volume, fileId)};
}

std::string JournalTarget(const NativePath& file) {
    std::string ignored;
    // Where no absolute path can be had, the path is recorded as given, and the error is dropped.
    return AbsolutePath(file.utf8(), ignored).value_or(file).utf8();
}

}  // namespace morvane::files
