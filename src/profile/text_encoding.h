// Byte-order marks of settings files; UTF-16 text is transcoded losslessly for the scanner.
#pragma once

#include <string>
#include <string_view>

namespace morvane::profile {

enum class Encoding { Bytes, Utf16Le, Utf16Be };

// A file's text split into its byte-order mark, the body the INI scanner reads, and for UTF-16 a
// dangling odd byte. A UTF-16 body is held as generalised UTF-8 (every code unit, paired or not,
// as its own sequence), so that encoding it again gives back the original bytes exactly.
class ProfileText {
public:
    explicit ProfileText(std::string_view raw);

    Encoding encoding() const { return encoding_; }
    std::string_view body() const { return encoding_ == Encoding::Bytes ? rawBody_ : decoded_; }

    // The file's bytes for a new UTF-16 body, mark and odd byte kept.
    std::string EncodeUtf16(std::string_view newBody) const;
    std::string_view byteOrderMark() const { return bom_; }

private:
    Encoding encoding_ = Encoding::Bytes;
    std::string_view bom_;
    std::string_view rawBody_;
    std::string decoded_;
    std::string_view oddByte_;
};

}  // namespace morvane::profile
