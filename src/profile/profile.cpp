// The profile service's reads and writes: file resolution, INI scanning, crash-safe saves.
#include "profile/profile.h"

#include "profile/file_system.h"
#include "profile/profile_path.h"
#include "profile/text_encoding.h"

namespace morvane::profile {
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

}  // namespace

std::vector<std::string> ReadStrings(std::string_view section,
                                     std::span<const std::string_view> keys,
                                     std::string_view defaultText, std::string_view fileName) {
    std::vector<std::string> result(keys.size(), std::string(defaultText));
    const auto path = ResolveProfilePath(fileName);
    RecoverInterruptedSave(path);
    const auto raw = ReadRegularFile(path);
    if (!raw) return result;
    const ProfileText text(*raw);
    const auto found = FindValues(text.body(), section, keys);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (found[i]) result[i] = ValueText(*found[i]);
    }
    return result;
}

std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultText,
                       std::string_view fileName) {
    return ReadStrings(section, std::span(&key, 1), defaultText, fileName).front();
}

WriteResult WriteStrings(std::string_view section, std::span<const KeyValue> values,
                         std::string_view fileName) {
    if (std::string why = Refusal(values, section); !why.empty()) return WriteResult::Failure(why);
    const auto path = ResolveProfilePath(fileName);
    RecoverInterruptedSave(path);
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    const auto raw = ReadRegularFile(path);
    if (exists && !raw) return WriteResult::Failure("the file cannot be read");
    const std::string empty;
    const ProfileText text(raw ? *raw : empty);
    const auto splices = PlanValues(text.body(), section, values);
    if (text.encoding() != Encoding::Bytes) {
        const std::string bytes = text.EncodeUtf16(ApplySplices(text.body(), splices));
        const std::string_view piece(bytes);
        return SaveFile(path, std::span(&piece, 1));
    }
    std::vector<std::string_view> pieces{text.byteOrderMark()};
    for (std::string_view p : SplicedPieces(text.body(), splices)) pieces.push_back(p);
    return SaveFile(path, pieces);
}

}  // namespace morvane::profile
