// The INI scanner and editor on arbitrary files: after a write of the four keys a re-read gives
// the written values, writing them again changes nothing, and every old line keeps its bytes and
// its line break, apart from the value of a key it sets.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "profile/ini_text.h"
#include "profile/text_encoding.h"

using morvane::profile::ApplySplices;
using morvane::profile::FindValues;
using morvane::profile::KeyValue;
using morvane::profile::PlanValues;
using morvane::profile::ProfileText;

namespace {

struct Line {
    std::string_view text;
    std::string_view lineBreak;
};

// Split on its own, not by the scanner: CRLF, LF and CR each end a line.
std::vector<Line> Lines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        const std::size_t breakLength = text.compare(i, 2, "\r\n") == 0 ? 2 : 1;
        lines.push_back({text.substr(begin, i - begin), text.substr(i, breakLength)});
        i += breakLength - 1;
        begin = i + 1;
    }
    if (begin < text.size()) lines.push_back({text.substr(begin), {}});
    return lines;
}

bool IsWrittenLine(std::string_view line, const KeyValue (&writes)[4]) {
    if (line == "[Fieldbox]") return true;
    for (const KeyValue& kv : writes) {
        if (line.size() == kv.key.size() + 1 + kv.value.size() && line.starts_with(kv.key) &&
            line[kv.key.size()] == '=' && line.ends_with(kv.value)) {
            return true;
        }
    }
    return false;
}

// The same line with a new value: the text up to its "=" and its line break are kept; the last
// line may gain one.
bool IsSameLineWithNewValue(const Line& before, const Line& after, bool last,
                            const KeyValue (&writes)[4]) {
    const std::size_t eq = before.text.find('=');
    const bool breakKept =
        after.lineBreak == before.lineBreak || (last && before.lineBreak.empty());
    if (eq == std::string_view::npos || !breakKept ||
        after.text.compare(0, eq + 1, before.text.substr(0, eq + 1)) != 0) {
        return false;
    }
    for (const KeyValue& kv : writes) {
        if (after.text.ends_with(kv.value)) return true;
    }
    return false;
}

// Every line of `before` is in `after`, in order: unchanged, or with a new value; the last may
// have gained a line break. Lines in between are the written keys and section header only.
bool KeepsEveryOldLine(std::string_view before, std::string_view after,
                       const KeyValue (&writes)[4]) {
    const auto old = Lines(before);
    const auto now = Lines(after);
    std::size_t j = 0;
    for (std::size_t i = 0; i < old.size(); ++i) {
        const bool last = i + 1 == old.size();
        for (;; ++j) {
            if (j == now.size()) return false;
            const bool same = now[j].text == old[i].text && (now[j].lineBreak == old[i].lineBreak ||
                                                             (last && old[i].lineBreak.empty()));
            if (same || IsSameLineWithNewValue(old[i], now[j], last, writes)) break;
            if (!IsWrittenLine(now[j].text, writes)) return false;
        }
        ++j;
    }
    for (; j < now.size(); ++j) {
        if (!IsWrittenLine(now[j].text, writes)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    const ProfileText text(raw);
    const std::string_view body = text.body();
    const std::string_view keys[] = {"xpos", "ypos", "width", "height"};
    const std::string values[] = {std::to_string(size), "-7", "0",
                                  std::to_string(body.size() % 1000)};
    KeyValue writes[4];
    for (int i = 0; i < 4; ++i) writes[i] = {keys[i], values[i]};

    // Without the name anywhere, in any letter case, there is no such section: it is appended.
    std::string folded(body);
    for (char& c : folded) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    const bool mayHaveSection = folded.find("fieldbox") != std::string::npos;
    const std::string written = ApplySplices(body, PlanValues(body, "Fieldbox", writes));
    const auto found = FindValues(written, "Fieldbox", keys);
    for (int i = 0; i < 4; ++i) {
        if (!found[i] || *found[i] != values[i]) std::abort();
    }
    if (ApplySplices(written, PlanValues(written, "Fieldbox", writes)) != written) std::abort();
    if (!mayHaveSection && written.compare(0, body.size(), body) != 0) std::abort();
    if (!KeepsEveryOldLine(body, written, writes)) std::abort();
    return 0;
}
