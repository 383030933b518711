// The profile service's reads and writes: file resolution, INI scanning, crash-safe saves.
#include "profile/profile.h"

#include <new>

#include "files/file_system.h"
#include "profile/profile_path.h"
#include "profile/text_encoding.h"

namespace morvane::profile {

// The file layer below is this layer's whole reach into the system.
using namespace files;
namespace {

std::string ValueText(std::string_view raw) {
    if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') &&
        raw.back() == raw.front()) {
        raw = raw.substr(1, raw.size() - 2);
    }
    // The value comes back as a C string would: it ends at a NUL byte.
    raw = raw.substr(0, raw.find('\0'));
    return std::string(raw.substr(0, kMaxValueLength));
}

bool HasAny(std::string_view s, std::string_view chars) {
    return s.find_first_of(chars) != std::string_view::npos;
}

const std::string_view kLineBreakOrNul("\r\n\0", 3);

std::string Refusal(std::span<const KeyValue> values, std::string_view section) {
    if (section.empty() || HasAny(section, kLineBreakOrNul) || HasAny(section, "]")) {
        return "the section name \"" + std::string(section) + "\" cannot be stored in an INI file";
    }
    for (const KeyValue& kv : values) {
        if (kv.key.empty() || HasAny(kv.key, kLineBreakOrNul) || HasAny(kv.key, "=") ||
            kv.key.front() == '[') {
            return "the key name \"" + std::string(kv.key) + "\" cannot be stored in an INI file";
        }
        if (HasAny(kv.value, kLineBreakOrNul)) {
            return "the value of key \"" + std::string(kv.key) + "\" holds a line break";
        }
    }
    return {};
}

// Plans the update over the bytes read from `from` and writes it to `to`; refused with
// `fileChanged` where the file is not as it was read, so that it is to be read again.
WriteResult WriteOver(const NativePath& from, const NativePath& to, std::string_view section,
                      std::span<const KeyValue> values, const FileRead& read) {
    if (read.status == ReadStatus::TooLarge) return WriteResult::Failure(read.reason);
    if (read.status == ReadStatus::Unreadable) {
        return WriteResult::Failure("the file cannot be read: " + read.reason);
    }
    const ProfileText text(read.bytes.view());
    const auto splices = PlanValues(text.body(), section, values);
    // Every key already holds its value: the file stays as it is, its times and its inode too.
    if (splices.empty() && from == to && read.status == ReadStatus::Read) {
        return WriteResult::Success();
    }
    std::vector<std::string> encoded;
    const auto pieces = text.FilePieces(splices, encoded);
    SaveBasis basis;
    if (from == to) {
        basis.expect = read.status == ReadStatus::Read ? SaveBasis::Expect::SameFile
                                                       : SaveBasis::Expect::NoFile;
    }
    basis.stamp = read.stamp;
    return SaveFile(to, pieces, basis);
}

// The file at `from` with the keys set, saved to `to` (the same file, or its VirtualStore copy).
// A file that changed since it was read is read once more; a second change wins.
WriteResult SaveEdited(const NativePath& from, const NativePath& to, std::string_view section,
                       std::span<const KeyValue> values) {
    WriteResult result = WriteOver(from, to, section, values, ReadSettledFile(from));
    if (result || !result.fileChanged) return result;
    return WriteOver(from, to, section, values, ReadSettledFile(from));
}

}  // namespace

std::vector<std::string> ReadStrings(std::string_view section,
                                     std::span<const std::string_view> keys,
                                     std::string_view defaultText, std::string_view fileName) {
    const std::vector<std::string> defaults(keys.size(), std::string(defaultText));
    const ProfileLocation location = ResolveProfilePath(fileName);
    if (location.path.empty()) return defaults;
    try {
        const FileRead read = ReadSettledFile(location.path);
        std::vector<std::string> result = defaults;
        if (read.status != ReadStatus::Read) return result;
        const ProfileText text(read.bytes.view());
        const auto found = FindValues(text.body(), section, keys);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (found[i]) result[i] = ValueText(*found[i]);
        }
        return result;
    } catch (const std::bad_alloc&) {
        return defaults;  // as for any other file that cannot be read
    }
}

std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultText,
                       std::string_view fileName) {
    return ReadStrings(section, std::span(&key, 1), defaultText, fileName).front();
}

std::vector<KeyText> ReadKeysStartingWith(std::string_view section, std::string_view prefix,
                                          std::string_view fileName) {
    try {
        const ProfileLocation location = ResolveProfilePath(fileName);
        if (location.path.empty()) return std::vector<KeyText>{};
        const FileRead read = ReadSettledFile(location.path);
        std::vector<KeyText> result;
        if (read.status != ReadStatus::Read) return result;
        const ProfileText text(read.bytes.view());
        for (const KeyValue& kv : FindPrefixed(text.body(), section, prefix)) {
            result.push_back({std::string(kv.key), ValueText(kv.value)});
        }
        return result;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

WriteResult WriteStrings(std::string_view section, std::span<const KeyValue> values,
                         std::string_view fileName) {
    if (std::string why = Refusal(values, section); !why.empty()) return WriteResult::Failure(why);
    const ProfileLocation location = ResolveProfilePath(fileName);
    if (location.path.empty()) return WriteResult::Failure(location.problem);
    const NativePath& copy = location.virtualStoreCopy;
    try {
        WriteResult written = SaveEdited(location.path, location.path, section, values);
        if (written || copy.empty()) return written;
        if (location.path == copy) {
            written.reason = "its VirtualStore copy, " + DisplayName(copy) +
                             ", cannot be written: " + written.reason;
        } else if (written.accessDenied) {
            // As Windows does for the IDE: the refused save goes to the copy, made from the
            // original.
            CreateDirectories(copy.parent());
            written = SaveEdited(location.path, copy, section, values);
            if (!written) {
                written.reason = "access is denied, and its VirtualStore copy, " +
                                 DisplayName(copy) +
                                 ", cannot be written either: " + written.reason;
            }
        }
        return written;
    } catch (const std::bad_alloc&) {
        return WriteResult::Failure("there is not enough memory to save the file");
    }
}

}  // namespace morvane::profile
