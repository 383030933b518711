// The INI scanner and editor on arbitrary files: after a write of the four keys a re-read gives
// the written values, writing them again changes nothing, and a file without the section keeps every byte before the appended one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "profile/ini_text.h"
#include "profile/text_encoding.h"

using morvane::profile::ApplySplices;
using morvane::profile::FindValues;
using morvane::profile::KeyValue;
using morvane::profile::PlanValues;
using morvane::profile::ProfileText;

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
    return 0;
}
