// Line scanning of INI text: section headers, key lines, and where new keys and sections go.
#include "profile/ini_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "profile/ascii_case.h"

namespace morvane::profile {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// One line: [begin, contentEnd) is its text, [contentEnd, end) its line break (CRLF, LF or CR).
struct Line {
    std::size_t begin = 0;
    std::size_t contentEnd = 0;
    std::size_t end = 0;
    bool HasBreak() const { return end > contentEnd; }
};

// Whether any byte of the word is CR or LF (the classic test for a zero byte, on word ^ pattern).
bool HasLineBreakByte(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    const std::uint64_t cr = word ^ (kOnes * '\r');
    const std::uint64_t lf = word ^ (kOnes * '\n');
    return (((cr - kOnes) & ~cr) | ((lf - kOnes) & ~lf)) & kHighs;
}

// The first CR or LF at or after `from`, whichever comes first, in one pass eight bytes at a time.
std::size_t FindLineBreak(std::string_view text, std::size_t from) {
    const char* p = text.data() + from;
    const char* const end = text.data() + text.size();
    for (std::uint64_t word; end - p >= 8; p += 8) {
        std::memcpy(&word, p, 8);
        if (HasLineBreakByte(word)) break;
    }
    while (p < end && !IsLineBreak(*p)) ++p;
    return static_cast<std::size_t>(p - text.data());
}

Line LineAt(std::string_view text, std::size_t begin) {
    Line line{begin, FindLineBreak(text, begin), 0};
    line.end = line.contentEnd;
    if (line.end < text.size()) {
        const bool crlf =
            text[line.end] == '\r' && line.end + 1 < text.size() && text[line.end + 1] == '\n';
        line.end += crlf ? 2 : 1;
    }
    return line;
}

std::string_view Content(std::string_view text, const Line& line) {
    return text.substr(line.begin, line.contentEnd - line.begin);
}

// The section name of a header line "[name]" (blanks allowed around it and inside the brackets).
std::optional<std::string_view> HeaderName(std::string_view content) {
    while (!content.empty() && IsBlank(content.front())) content.remove_prefix(1);
    if (content.empty() || content.front() != '[') return std::nullopt;
    const std::size_t close = content.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return TrimBlanks(content.substr(1, close - 1));
}

// Whether the '[' at `at` is the first character of its line apart from blanks.
bool StartsLine(std::string_view text, std::size_t at) {
    while (at > 0 && IsBlank(text[at - 1])) --at;
    return at == 0 || IsLineBreak(text[at - 1]);
}

struct SectionSpan {
    Line header;
    std::size_t bodyEnd = 0;  // where the next header line begins, or the end of the text
};

// The first header line at or after `from` whose name `wanted` accepts. Jumps from '[' to '['
// rather than line by line: only headers matter.
template <typename Wanted>
std::optional<Line> FindHeader(std::string_view text, std::size_t from, Wanted wanted) {
    while (from < text.size()) {
        const void* hit = std::memchr(text.data() + from, '[', text.size() - from);
        if (!hit) break;
        const std::size_t at =
            static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
        from = at + 1;
        if (!StartsLine(text, at)) continue;
        std::size_t lineBegin = at;
        while (lineBegin > 0 && IsBlank(text[lineBegin - 1])) --lineBegin;
        const Line line = LineAt(text, lineBegin);
        const auto name = HeaderName(Content(text, line));
        if (!name) continue;
        if (wanted(*name)) return line;
        from = line.end;
    }
    return std::nullopt;
}

bool AnyName(std::string_view) { return true; }

std::optional<SectionSpan> FindSection(std::string_view text, std::string_view section) {
    const auto header = FindHeader(
        text, 0, [section](std::string_view name) { return EqualIgnoringCase(name, section); });
    if (!header) return std::nullopt;
    const auto next = FindHeader(text, header->end, AnyName);
    return SectionSpan{*header, next ? next->begin : text.size()};
}

struct KeyLine {
    Line line;
    std::string_view key;
    std::size_t valueBegin = 0;  // after the '=' and the blanks that follow it
};

std::optional<KeyLine> ParseKeyLine(std::string_view text, const Line& line) {
    const std::string_view content = Content(text, line);
    const std::size_t eq = content.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::size_t valueBegin = eq + 1;
    while (valueBegin < content.size() && IsBlank(content[valueBegin])) ++valueBegin;
    return KeyLine{line, TrimBlanks(content.substr(0, eq)), line.begin + valueBegin};
}

// The value text without the blanks and tabs around it.
std::string_view ValueText(std::string_view text, const KeyLine& keyLine) {
    return TrimBlanks(
        text.substr(keyLine.valueBegin, keyLine.line.contentEnd - keyLine.valueBegin));
}

bool IsCommentOrBlank(std::string_view content) {
    content = TrimBlanks(content);
    return content.empty() || content.front() == ';' || content.front() == '#';
}

// Visits the lines of a section's body in order.
template <typename Visit>
void ForEachBodyLine(std::string_view text, const SectionSpan& span, Visit visit) {
    for (std::size_t pos = span.header.end; pos < span.bodyEnd;) {
        const Line line = LineAt(text, pos);
        visit(line);
        pos = line.end;
    }
}

std::string_view BreakOf(std::string_view text, const Line& line) {
    return text.substr(line.contentEnd, line.end - line.contentEnd);
}

// The break for a line added where no line break precedes it: the file's first, or CRLF.
std::string_view FirstLineBreak(std::string_view text) {
    const std::size_t at = FindLineBreak(text, 0);
    return at == text.size() ? std::string_view("\r\n") : BreakOf(text, LineAt(text, 0));
}

// The break of the text's last line, or the file's first where the last line has none.
std::string_view LastLineBreak(std::string_view text) {
    if (text.ends_with("\r\n")) return "\r\n";
    if (text.ends_with('\n')) return "\n";
    if (text.ends_with('\r')) return "\r";
    return FirstLineBreak(text);
}

// Finds requested keys without regard to case, in constant time however many there are. A key
// asked for twice is answered at its first place.
class KeyIndex {
public:
    explicit KeyIndex(std::size_t count) { folded_.reserve(count); }
    void Add(std::string_view key) {
        folded_.push_back(Folded(key));
        const auto [it, added] = index_.emplace(folded_.back(), folded_.size() - 1);
        firstOf_.push_back(it->second);
        if (added) ++distinct_;
        if (key.size() < lengths_.size())
            lengths_[key.size()] = true;
        else
            longer_ = true;
    }
    // Most lines of a section hold other keys: their length alone tells most of them apart, before
    // any folding or hashing.
    std::optional<std::size_t> Find(std::string_view key) const {
        if (key.size() < lengths_.size() ? !lengths_[key.size()] : !longer_) return std::nullopt;
        scratch_.assign(key);
        for (char& c : scratch_) c = FoldCase(c);
        const auto it = index_.find(scratch_);
        if (it == index_.end()) return std::nullopt;
        return it->second;
    }
    // The first request for the same key as request `i`.
    std::size_t FirstOf(std::size_t i) const { return firstOf_[i]; }
    // How many different keys are asked for.
    std::size_t distinct() const { return distinct_; }

private:
    static std::string Folded(std::string_view key) {
        std::string folded(key);
        for (char& c : folded) c = FoldCase(c);
        return folded;
    }
    std::vector<std::string> folded_;  // reserved up front: the index points into its strings
    std::vector<std::size_t> firstOf_;
    std::unordered_map<std::string_view, std::size_t> index_;
    std::array<bool, 64> lengths_{};  // which key lengths below 64 are asked for
    bool longer_ = false;
    std::size_t distinct_ = 0;
    mutable std::string scratch_;
};

}  // namespace

std::vector<std::optional<std::string_view>> FindValues(std::string_view text,
                                                        std::string_view section,
                                                        std::span<const std::string_view> keys) {
    std::vector<std::optional<std::string_view>> values(keys.size());
    const auto span = FindSection(text, section);
    if (!span) return values;
    KeyIndex index(keys.size());
    for (std::string_view key : keys) index.Add(key);
    // The first line of each key counts, so the scan ends once every key has been found.
    std::size_t found = 0;
    for (std::size_t pos = span->header.end; pos < span->bodyEnd && found < index.distinct();) {
        const Line line = LineAt(text, pos);
        pos = line.end;
        const auto keyLine = ParseKeyLine(text, line);
        if (!keyLine) continue;
        const auto i = index.Find(keyLine->key);
        if (i && !values[*i]) {
            values[*i] = ValueText(text, *keyLine);
            ++found;
        }
    }
    for (std::size_t i = 0; i < keys.size(); ++i) values[i] = values[index.FirstOf(i)];
    return values;
}

std::vector<KeyValue> FindPrefixed(std::string_view text, std::string_view section,
                                   std::string_view prefix) {
    std::vector<KeyValue> found;
    const auto span = FindSection(text, section);
    if (!span) return found;
    ForEachBodyLine(text, *span, [&](const Line& line) {
        const auto keyLine = ParseKeyLine(text, line);
        if (!keyLine || !EqualIgnoringCase(keyLine->key.substr(0, prefix.size()), prefix)) return;
        found.push_back({keyLine->key, ValueText(text, *keyLine)});
    });
    return found;
}

std::vector<Splice> PlanValues(std::string_view text, std::string_view section,
                               std::span<const KeyValue> values) {
    KeyIndex index(values.size());
    for (const KeyValue& kv : values) index.Add(kv.key);
    auto firstRequest = [&](std::size_t i) { return index.FirstOf(i) == i; };
    std::vector<Splice> splices;
    const auto span = FindSection(text, section);
    if (!span) {
        const std::string_view lineBreak = LastLineBreak(text);
        Splice appended{text.size(), 0, {}};
        if (!text.empty() && !IsLineBreak(text.back())) appended.replacement += lineBreak;
        appended.replacement.append("[").append(section).append("]").append(lineBreak);
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (!firstRequest(i)) continue;
            appended.replacement.append(values[i].key)
                .append("=")
                .append(values[i].value)
                .append(lineBreak);
        }
        splices.push_back(std::move(appended));
        return splices;
    }

    std::vector<bool> present(values.size(), false);
    Line lastEntry = span->header;
    ForEachBodyLine(text, *span, [&](const Line& line) {
        if (!IsCommentOrBlank(Content(text, line))) lastEntry = line;
        const auto keyLine = ParseKeyLine(text, line);
        if (!keyLine) return;
        const auto i = index.Find(keyLine->key);
        if (!i || present[*i]) return;
        present[*i] = true;
        const std::size_t length = line.contentEnd - keyLine->valueBegin;
        // A value that is already there is left alone: no splice, nothing copied.
        if (text.substr(keyLine->valueBegin, length) == values[*i].value) return;
        splices.push_back({keyLine->valueBegin, length, std::string(values[*i].value)});
    });

    // New lines end as the line they follow does, so that no CR of theirs meets an old LF.
    const std::string_view lineBreak =
        lastEntry.HasBreak() ? BreakOf(text, lastEntry) : FirstLineBreak(text);
    Splice added{lastEntry.end, 0, {}};
    if (!lastEntry.HasBreak()) added.replacement += lineBreak;
    bool anyAdded = false;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (present[i] || !firstRequest(i)) continue;
        anyAdded = true;
        added.replacement.append(values[i].key)
            .append("=")
            .append(values[i].value)
            .append(lineBreak);
    }
    if (anyAdded) {
        // Splices must stay in file order: the insertion goes after every replacement before it.
        auto it = splices.begin();
        while (it != splices.end() && it->offset <= added.offset) ++it;
        splices.insert(it, std::move(added));
    }
    return splices;
}

std::string ApplySplices(std::string_view text, std::span<const Splice> splices) {
    std::string result;
    for (std::string_view piece : SplicedPieces(text, splices)) result.append(piece);
    return result;
}

std::vector<std::string_view> SplicedPieces(std::string_view text,
                                            std::span<const Splice> splices) {
    std::vector<std::string_view> pieces;
    std::size_t at = 0;
    for (const Splice& s : splices) {
        pieces.push_back(text.substr(at, s.offset - at));
        pieces.push_back(s.replacement);
        at = s.offset + s.length;
    }
    pieces.push_back(text.substr(at));
    return pieces;
}

}  // namespace morvane::profile
