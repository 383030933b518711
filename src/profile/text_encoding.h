// Byte-order marks of settings files; UTF-16 text is transcoded losslessly for the scanner.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "profile/ini_text.h"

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
    ProfileText(const ProfileText&) = delete;
    ProfileText& operator=(const ProfileText&) = delete;

    // The file's bytes once `splices` are made to the body, as pieces that point into the file's
    // bytes wherever they are unchanged: for UTF-16 only the replacements are encoded, into
    // `encoded`, and the mark and the odd byte are kept.
    std::vector<std::string_view> FilePieces(std::span<const Splice> splices,
                                             std::vector<std::string>& encoded) const;

private:
    Encoding encoding_ = Encoding::Bytes;
    std::string_view bom_;
    std::string_view rawBody_;              // for UTF-16, the code units
    std::unique_ptr<char[]> decodedBytes_;  // uninitialised until decoded: no fill to pay for
    std::string_view decoded_;
    std::string_view oddByte_;
};

}  // namespace morvane::profile
