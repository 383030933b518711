// A file's path as the profile service's OS seam takes and gives it: UTF-8 text.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

namespace morvane::files {

// The portable core treats a path as text only: it joins a name to a folder, splits off a path's
// folder or last name, and compares. Whatever needs the system (the current directory, whether a
// file exists, the names in a folder) is a call of the seam, which takes the text in the
// system's own form: the bytes themselves on POSIX, UTF-16 on Windows (made once per path) (where a code
// unit without its pair is kept as its own three-byte sequence, so every name comes back as it
// was). So the core carries no path library, and the Windows build none of its weight.
// "/" separates; on Windows "\" does too, and is what the system's own paths use.
class NativePath {
public:
#ifdef _WIN32
    static constexpr char kSeparator = '\\';
    static bool IsSeparator(char c) { return c == '\\' || c == '/'; }
#else
    static constexpr char kSeparator = '/';
    static bool IsSeparator(char c) { return c == '/'; }
#endif

    NativePath() = default;
    NativePath(std::string utf8) : text_(std::move(utf8)) {}
    NativePath(const char* utf8) : text_(utf8) {}

    const std::string& utf8() const { return text_; }
#ifdef _WIN32
    // The path as the system spells it, in UTF-16 (empty for text that is not UTF-8): made from
    // the text at its first use and kept, so that a path is turned into the system's form once,
    // however many calls take it. The Windows half of the file layer defines it.
    const std::wstring& wide() const;
    // The system's UTF-16 text of a path, every code unit kept, paired or not (one without its pair
    // as its own three-byte sequence); the UTF-16 kept too.
    static NativePath FromWide(std::wstring_view wide);
#endif
    bool empty() const { return text_.empty(); }

    // `name` inside this folder.
    NativePath operator/(std::string_view name) const {
        if (text_.empty()) return NativePath(std::string(name));
        std::string joined = text_;
        if (!IsSeparator(joined.back())) joined += kSeparator;
        joined += name;
        return NativePath(std::move(joined));
    }

    // The folder holding the path's last name: empty for a bare name, the root kept as it is.
    NativePath parent() const {
        std::size_t end = LastSeparator();
        if (end == std::string::npos) return {};
        while (end > RootLength() && IsSeparator(text_[end - 1])) --end;
        return NativePath(text_.substr(0, std::max(end, RootLength())));
    }

    // The last name: what follows the last separator.
    std::string_view filename() const {
        const std::size_t at = LastSeparator();
        return std::string_view(text_).substr(at == std::string::npos ? 0 : at + 1);
    }

    friend bool operator==(const NativePath& a, const NativePath& b) { return a.text_ == b.text_; }

private:
    std::size_t LastSeparator() const {
        for (std::size_t i = text_.size(); i > 0; --i) {
            if (IsSeparator(text_[i - 1])) return i - 1;
        }
        return std::string::npos;
    }
    // "/", or "C:\" on Windows: what parent() never cuts.
    std::size_t RootLength() const {
#ifdef _WIN32
        if (text_.size() >= 3 && text_[1] == ':' && IsSeparator(text_[2])) return 3;
#endif
        return !text_.empty() && IsSeparator(text_[0]) ? 1 : 0;
    }

    std::string text_;
#ifdef _WIN32
    mutable std::wstring wide_;  // empty until first asked for
#endif
};

}  // namespace morvane::files
