// A value saved into a UTF-16 file is encoded unit by unit: no byte sequence of it, however it is
// crafted, turns into a line break or a NUL that would add lines to the file.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

#include "profile/profile.h"
#include "support/scratch_directory.h"

namespace morvane::profile {
namespace {

using morvane::testing::ReadBytes;
using morvane::testing::ScratchDirectory;
using morvane::testing::WriteBytes;

constexpr const char* kIde = ".\\c5ee.ini";

// Each byte as one UTF-16LE code unit, after the byte-order mark.
std::string Utf16Le(std::string_view bytes) {
    std::string out = "\xFF\xFE";
    for (char c : bytes) out += std::string{c, '\0'};
    return out;
}

TEST(Utf16Value, OverlongSequencesAreBytesOfTheValueNotLineBreaks) {
    ScratchDirectory dir;
    // Overlong forms of LF, CR and NUL, and a two-byte form of '[' for good measure.
    for (const std::string_view overlong :
         {"\xC0\x8A", "\xE0\x80\x8A", "\xC0\x8D", "\xC0\x80", "\xE0\x80\x80", "\xC1\x9B"}) {
        const std::string value =
            "7" + std::string(overlong) + "[Injected]" + std::string(overlong) + "evil=1";
        WriteBytes("c5ee.ini", Utf16Le("[Fieldbox]\r\nxpos=1\r\n[Other]\r\na=b\r\n"));
        const KeyValue kv{"xpos", value};
        ASSERT_TRUE(WriteStrings("Fieldbox", std::span(&kv, 1), kIde));
        EXPECT_EQ(ReadString("Injected", "evil", "none", kIde), "none");
        EXPECT_EQ(ReadString("Other", "a", "", kIde), "b");
        EXPECT_EQ(ReadBytes("c5ee.ini"),
                  Utf16Le("[Fieldbox]\r\nxpos=" + value + "\r\n[Other]\r\na=b\r\n"));
    }
}

}  // namespace
}  // namespace morvane::profile
