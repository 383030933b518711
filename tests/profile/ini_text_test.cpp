// What the INI scanner finds in awkward files, and the exact bytes that an update leaves.
#include "profile/ini_text.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace morvane::profile {
namespace {

using namespace std::string_literals;

std::string Find(std::string_view text, std::string_view section, std::string_view key) {
    const auto values = FindValues(text, section, std::span(&key, 1));
    return values[0] ? std::string(*values[0]) : "<absent>";
}

struct FindCase {
    const char* what;
    std::string text;
    const char* key;
    const char* expected;
};

TEST(FindValues, ReadsAwkwardFiles) {
    const FindCase cases[] = {
        {"baseline", "[Fieldbox]\r\nxpos=12\r\n", "xpos", "12"},
        {"blanks and tabs around", "[Fieldbox]\r\nxpos=  \t12 \t\r\n", "xpos", "12"},
        {"blanks around =", "[Fieldbox]\r\nxpos = 5\r\n", "xpos", "5"},
        {"indented key and header", "  [Fieldbox]\r\n   xpos=5\r\n", "xpos", "5"},
        {"other case", "[FIELDBOX]\r\nXPOS=12\r\n", "xpos", "12"},
        {"blanks inside brackets", "[ Fieldbox\t]\r\nxpos=12\r\n", "xpos", "12"},
        {"text after ]", "[Fieldbox] junk\r\nxpos=5\r\n", "xpos", "5"},
        {"missing ]", "[Fieldbox\r\nxpos=5\r\n", "xpos", "<absent>"},
        {"comment is not the key", "[Fieldbox]\r\n;xpos=5\r\n", "xpos", "<absent>"},
        {"line without =", "[Fieldbox]\r\nxpos\r\nypos=3\r\n", "xpos", "<absent>"},
        {"key before any section", "xpos=9\r\n[Fieldbox]\r\nypos=1\r\n", "xpos", "<absent>"},
        {"first of duplicate sections",
         "[Fieldbox]\r\nxpos=1\r\n[O]\r\n[Fieldbox]\r\nxpos=2\r\nypos=3\r\n", "ypos", "<absent>"},
        {"first of duplicate keys", "[Fieldbox]\r\nxpos=1\r\nxpos=2\r\n", "xpos", "1"},
        {"value holding =", "[Fieldbox]\r\nxpos=1=2\r\n", "xpos", "1=2"},
        {"empty value", "[Fieldbox]\r\nxpos=\r\n", "xpos", ""},
        {"LF only", "[Fieldbox]\nxpos=12\nypos=3\n", "ypos", "3"},
        {"CR only", "[Fieldbox]\rxpos=12\rypos=3\r", "ypos", "3"},
        {"mixed", "[Fieldbox]\nxpos=12\r\nypos=3\rwidth=4\n", "width", "4"},
        {"no final newline", "[Fieldbox]\r\nxpos=12", "xpos", "12"},
        {"section ends at next header", "[Fieldbox]\r\n[Other]\r\nxpos=1\r\n", "xpos", "<absent>"},
        {"bracket inside a value", "[A]\r\nv=[Fieldbox]\r\n[Fieldbox]\r\nxpos=7\r\n", "xpos", "7"},
        {"empty file", "", "xpos", "<absent>"},
    };
    for (const auto& c : cases) EXPECT_EQ(Find(c.text, "Fieldbox", c.key), c.expected) << c.what;
}

std::string Apply(std::string_view text, std::span<const KeyValue> values) {
    return ApplySplices(text, PlanValues(text, "Fieldbox", values));
}

struct WriteCase {
    const char* what;
    std::string before;
    std::string after;
};

TEST(PlanValues, ChangesOnlyTheKeysOwnLines) {
    const KeyValue xpos[] = {{"xpos", "99"}};
    const WriteCase cases[] = {
        {"new file", "", "[Fieldbox]\r\nxpos=99\r\n"},
        {"value in place, spacing kept",
         "; top\r\n[Fieldbox]\r\nxpos = 5 ; old\r\n  ypos=6\r\nwidth\t=\t7\r\n\r\n[Other]\r\nfoo = "
         " bar  \r\n",
         "; top\r\n[Fieldbox]\r\nxpos = 99\r\n  ypos=6\r\nwidth\t=\t7\r\n\r\n[Other]\r\nfoo =  bar "
         " \r\n"},
        {"LF file stays LF", "[Fieldbox]\nypos=1\n\n[Other]\na=b\n",
         "[Fieldbox]\nypos=1\nxpos=99\n\n[Other]\na=b\n"},
        {"CR file stays CR", "[Other]\ra=b\r", "[Other]\ra=b\r[Fieldbox]\rxpos=99\r"},
        {"new key after last entry, before comment of next section",
         "[Fieldbox]\r\nypos=1\r\n; about Other\r\n[Other]\r\n",
         "[Fieldbox]\r\nypos=1\r\nxpos=99\r\n; about Other\r\n[Other]\r\n"},
        {"new key into last section without final newline", "[O]\r\na=b\r\n[Fieldbox]\r\nypos=1",
         "[O]\r\na=b\r\n[Fieldbox]\r\nypos=1\r\nxpos=99\r\n"},
        {"missing section, no final newline", "[Other]\r\na=b",
         "[Other]\r\na=b\r\n[Fieldbox]\r\nxpos=99\r\n"},
        {"missing section after blank lines", "[Other]\r\na=b\r\n\r\n",
         "[Other]\r\na=b\r\n\r\n[Fieldbox]\r\nxpos=99\r\n"},
        {"existing key, no final newline", "[Fieldbox]\r\nxpos=1", "[Fieldbox]\r\nxpos=99"},
        {"first of duplicate sections",
         "[Fieldbox]\r\nxpos=1\r\n[Other]\r\n[Fieldbox]\r\nxpos=2\r\n",
         "[Fieldbox]\r\nxpos=99\r\n[Other]\r\n[Fieldbox]\r\nxpos=2\r\n"},
        {"first of duplicate keys", "[Fieldbox]\r\nxpos=1\r\nxpos=2\r\n",
         "[Fieldbox]\r\nxpos=99\r\nxpos=2\r\n"},
        {"other case keeps the file's spelling", "[FIELDBOX]\r\nXPOS=1\r\n",
         "[FIELDBOX]\r\nXPOS=99\r\n"},
        {"spaced header kept", "[ Fieldbox ]\r\nxpos=1\r\n", "[ Fieldbox ]\r\nxpos=99\r\n"},
        {"line without = left, key added", "[Fieldbox]\r\nxpos\r\nypos=1\r\n",
         "[Fieldbox]\r\nxpos\r\nypos=1\r\nxpos=99\r\n"},
        {"NUL byte of another value kept", "[Fieldbox]\r\nname=a\0b\r\nxpos=1\r\n"s,
         "[Fieldbox]\r\nname=a\0b\r\nxpos=99\r\n"s},
        {"header without a line break", "[Fieldbox]", "[Fieldbox]\r\nxpos=99\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(Apply(c.before, xpos), c.after) << c.what;
}

TEST(PlanValues, WritesSeveralKeysInOnePass) {
    const std::array<KeyValue, 4> four{
        {{"xpos", "10"}, {"ypos", "-20"}, {"width", "0"}, {"height", "2147483647"}}};
    EXPECT_EQ(
        Apply("[Other]\r\na=1\r\n", four),
        "[Other]\r\na=1\r\n[Fieldbox]\r\nxpos=10\r\nypos=-20\r\nwidth=0\r\nheight=2147483647\r\n");
    EXPECT_EQ(Apply("[Fieldbox]\r\nwidth=", four),
              "[Fieldbox]\r\nwidth=0\r\nxpos=10\r\nypos=-20\r\nheight=2147483647\r\n")
        << "an empty value on a last line without a line break";
    EXPECT_EQ(Apply("[Fieldbox]\r\nheight=1\r\nother=x\r\nypos=2\r\n", four),
              "[Fieldbox]\r\nheight=2147483647\r\nother=x\r\nypos=-20\r\nxpos=10\r\nwidth=0\r\n");
}

}  // namespace
}  // namespace morvane::profile
