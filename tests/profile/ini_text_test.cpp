// What the INI scanner finds in awkward files, and the exact bytes that an update leaves.
#include "profile/ini_text.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace morvane::profile {
namespace {

using namespace std::string_literals;

// Lookups and edits of INI text held in memory are checked here against exact results. Find and
// Apply shorten the calls: one asks for a single key, the other plans an update and applies the
// plan to the same text. One table of odd texts serves two tests, first with each text alone and
// then with it set deep inside a long one. The edit tests compare the whole resulting text, so a
// byte changed outside the keys' own lines fails them too. No state passes between tests, so their
// order does not matter.
std::string Find(std::string_view text, std::string_view section, std::string_view key) {
    const auto values = FindValues(text, section, std::span(&key, 1));
    // A missing key must stay apart from an empty value: "xpos=" gives "" while a section without
    // xpos gives "<absent>".
    return values[0] ? std::string(*values[0]) : "<absent>";
}

struct FindCase {
    const char* what;
    std::string text;
    const char* key;
    const char* expected;
};

// A row must hold wherever its text stands, since a second test puts other sections before and
// after it. The row with a key before any section shows this: alone, its xpos=9 has no section,
// and in the long text it falls under the last section before it, so "<absent>" is right both
// times. A new row must therefore not rely on being at the start or end of the file.
std::vector<FindCase> AwkwardFiles() {
    return {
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
}

TEST(FindValues, ReadsAwkwardFiles) {
    for (const auto& c : AwkwardFiles()) {
        EXPECT_EQ(Find(c.text, "Fieldbox", c.key), c.expected) << c.what;
    }
}

// Sections of other settings, a little less than `size` bytes.
std::string OtherSections(std::size_t size) {
    std::string text;
    for (int section = 0;; ++section) {
        // Sections are added whole, so the text ends at a line break and the comment line that
        // Padded appends starts a line of its own.
        std::string next = "[Section" + std::to_string(section) + "]\r\n";
        for (int key = 0; key < 64; ++key) {
            next += "Key" + std::to_string(key) + "=C:\\IDE\\value" + std::to_string(key) + "\r\n";
        }
        // The 3 keeps room for the ";" and the CR LF that Padded adds. Without it, a text ending 2
        // bytes short of the size would make the unsigned subtraction there wrap to a huge count.
        if (text.size() + next.size() + 3 > size) return text;
        text += next;
    }
}

// The sections and a comment line after them that makes the text exactly `size` bytes.
std::string Padded(const std::string& sections, std::size_t size) {
    // One byte for ";", then size - n - 3 dashes and 2 bytes of line break add up to size - n,
    // where n is the length of the sections. The sections must leave at least 3 bytes free.
    return sections + ";" + std::string(size - sections.size() - 3, '-') + "\r\n";
}

// Each awkward file, set after megabytes of other sections, is read as it is alone; of two sections
// of the name far apart, the first is read.
TEST(FindValues, ReadsALongTextAsItReadsAShortOne) {
    constexpr std::size_t kMegabyte = std::size_t{1} << 20;
    const std::string sections = OtherSections(kMegabyte);
    // Two padded blocks of 1 MiB put the first byte of each case at offset 2097152 exactly.
    const std::string before = Padded(sections, kMegabyte) + Padded(sections, kMegabyte);
    const std::string after = Padded(sections, kMegabyte);
    for (const auto& c : AwkwardFiles()) {
        // The added break closes rows that end without one. Otherwise "xpos=12" would run into the
        // header that begins the following block and read as "12[Section0]".
        const std::string text = before + c.text + "\r\n" + after;
        EXPECT_EQ(Find(text, "Fieldbox", c.key), c.expected) << c.what;
    }
    const std::string twice =
        before + "[Fieldbox]\r\nxpos=first\r\n" + after + "[Fieldbox]\r\nxpos=second\r\n" + after;
    EXPECT_EQ(Find(twice, "Fieldbox", "xpos"), "first");
}

// Splices belong to the text they were planned from, so both calls must get the same one.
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
    // Everything after "=" and its blanks is the value, so "xpos = 5 ; old" becomes "xpos = 99"
    // and the text after the semicolon goes with the old value. An added key follows the section's
    // last entry, ahead of blank lines and comments that lead to the next header. An unterminated
    // last line gets a break only when a line is added after it, not when its value is replaced.
    // The row with a NUL needs the s suffix, as a plain literal would end at that byte.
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
    // The new value of width and the added lines both fall at offset 18, the end of the text, so
    // the "0" has to come out before the line break and the three new keys.
    EXPECT_EQ(Apply("[Fieldbox]\r\nwidth=", four),
              "[Fieldbox]\r\nwidth=0\r\nxpos=10\r\nypos=-20\r\nheight=2147483647\r\n")
        << "an empty value on a last line without a line break";
    // Keys already present keep their place in the file, here height before ypos. The missing ones
    // follow the last entry in the order they were asked for, xpos and then width.
    EXPECT_EQ(Apply("[Fieldbox]\r\nheight=1\r\nother=x\r\nypos=2\r\n", four),
              "[Fieldbox]\r\nheight=2147483647\r\nother=x\r\nypos=-20\r\nxpos=10\r\nwidth=0\r\n");
}

std::string WithBreak(std::string text, std::string_view lineBreak) {
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) {
        text.replace(at, 2, lineBreak);
        // The search goes on after the inserted break. When CR LF is replaced by itself, starting
        // again at the same offset would find it forever.
        at += lineBreak.size();
    }
    return text;
}

TEST(PlanValues, EveryLineEndingFormTakesEveryEditKeepingEachOldLineAndItsBreak) {
    const std::array<KeyValue, 4> four{
        {{"xpos", "5"}, {"ypos", "6"}, {"width", "7"}, {"height", "8"}}};
    const WriteCase crlf[] = {
        {"in place", "[Fieldbox]\r\nxpos=1\r\nypos=2\r\nwidth=3\r\nheight=4\r\n[Next]\r\na=b\r\n",
         "[Fieldbox]\r\nxpos=5\r\nypos=6\r\nwidth=7\r\nheight=8\r\n[Next]\r\na=b\r\n"},
        {"one key added", "[Fieldbox]\r\nxpos=1\r\nypos=2\r\nwidth=3\r\n\r\n[Next]\r\na=b\r\n",
         "[Fieldbox]\r\nxpos=5\r\nypos=6\r\nwidth=7\r\nheight=8\r\n\r\n[Next]\r\na=b\r\n"},
        {"four keys added", "[Fieldbox]\r\nother=1\r\n[Next]\r\na=b\r\n",
         "[Fieldbox]\r\nother=1\r\nxpos=5\r\nypos=6\r\nwidth=7\r\nheight=8\r\n[Next]\r\na=b\r\n"},
        {"section added", "[Next]\r\na=b\r\n",
         "[Next]\r\na=b\r\n[Fieldbox]\r\nxpos=5\r\nypos=6\r\nwidth=7\r\nheight=8\r\n"},
    };
    for (std::string_view lineBreak : {"\r\n", "\n", "\r"}) {
        // The CR LF table is the only one written out. Input and expected text go through the same
        // conversion, so its four rows give twelve comparisons.
        for (const auto& c : crlf) {
            EXPECT_EQ(Apply(WithBreak(c.before, lineBreak), four), WithBreak(c.after, lineBreak))
                << c.what << " with breaks of " << lineBreak.size() << " byte(s), "
                << (lineBreak == "\n" ? "LF" : "CR");
        }
    }
    // An added line takes the break of the line it follows: after "width=1" with CR LF the new
    // keys end in CR LF, although the blank line next to them ends in LF. In "other=1\n\r[Next]"
    // the LF ends the entry and the CR is a blank line of its own, so the keys go between the two.
    // Where the last line has no break to copy, as in "width=3", LF is expected even though the
    // break just before it is CR LF.
    const WriteCase mixed[] = {
        {"mixed: in place", "[Fieldbox]\rxpos=1\nypos=2\r\nwidth=3\rheight=4\n[Next]\r\na=b\r",
         "[Fieldbox]\rxpos=5\nypos=6\r\nwidth=7\rheight=8\n[Next]\r\na=b\r"},
        {"mixed: one key added before a blank LF line", "[Fieldbox]\rwidth=1\r\n\n[Next]\ra=b\r",
         "[Fieldbox]\rwidth=7\r\nxpos=5\r\nypos=6\r\nheight=8\r\n\n[Next]\ra=b\r"},
        {"mixed: four keys added before a blank CR line",
         "[Fieldbox]\r\nother=1\n\r[Next]\ra=b\r\n",
         "[Fieldbox]\r\nother=1\nxpos=5\nypos=6\nwidth=7\nheight=8\n\r[Next]\ra=b\r\n"},
        {"mixed: section added after an LF last line", "[Next]\ra=b\n",
         "[Next]\ra=b\n[Fieldbox]\nxpos=5\nypos=6\nwidth=7\nheight=8\n"},
        {"no final break: in place", "[Fieldbox]\r\nxpos=1\r\nypos=2\r\nwidth=3\r\nheight=4",
         "[Fieldbox]\r\nxpos=5\r\nypos=6\r\nwidth=7\r\nheight=8"},
        {"no final break: one key added", "[Fieldbox]\nxpos=1\nypos=2\r\nwidth=3",
         "[Fieldbox]\nxpos=5\nypos=6\r\nwidth=7\nheight=8\n"},
        {"no final break: four keys added", "[Fieldbox]\r\nother=1",
         "[Fieldbox]\r\nother=1\r\nxpos=5\r\nypos=6\r\nwidth=7\r\nheight=8\r\n"},
        {"no final break: section added", "[Next]\na=b",
         "[Next]\na=b\n[Fieldbox]\nxpos=5\nypos=6\nwidth=7\nheight=8\n"},
    };
    for (const auto& c : mixed) EXPECT_EQ(Apply(c.before, four), c.after) << c.what;
}

TEST(PlanValues, AValueAlreadyThereGetsNoSplice) {
    // The keys are given in another order than the file's, and one in other letter case; neither
    // counts as a change.
    const std::array<KeyValue, 2> two{{{"xpos", "5"}, {"YPOS", "6"}}};
    EXPECT_TRUE(PlanValues("[Fieldbox]\nypos=6\nxpos=5\n", "Fieldbox", two).empty());
    // FindValues would trim this value to the same "6", but the plan compares the untrimmed text,
    // so "6 " still costs one splice.
    EXPECT_EQ(PlanValues("[Fieldbox]\nypos=6 \nxpos=5\n", "Fieldbox", two).size(), 1u)
        << "trailing blanks are part of the old value text";
}

TEST(FindValues, ManyKeysAndKeysAskedForTwice) {
    std::string text = "[S]\r\n";
    std::vector<std::string> keys;
    for (int i = 0; i < 5000; ++i) {
        text += "K" + std::to_string(i) + "=" + std::to_string(i * 2) + "\r\n";
        // The keys run backwards and in lower case: position p asks for k(4999 - p), whose value
        // is twice that number. So position 0 gives 9998 and position 4992 asks for k7, which
        // gives 14.
        keys.push_back("k" + std::to_string(4999 - i));
    }
    keys.push_back("k7");
    keys.push_back("missing");
    // The views are taken after the last push_back, because growth of the vector moves the strings
    // and would leave earlier views dangling.
    const std::vector<std::string_view> views(keys.begin(), keys.end());
    const auto values = FindValues(text, "s", views);
    ASSERT_EQ(values.size(), keys.size());
    EXPECT_EQ(values[0], "9998");
    EXPECT_EQ(values[4999], "0");
    EXPECT_EQ(values[4992], "14");
    EXPECT_EQ(values[5000], "14") << "asked for twice";
    EXPECT_FALSE(values[5001]);
}

TEST(FindPrefixed, GivesTheKeysOfTheStemInFileOrder) {
    // Three lines of [M] qualify: the stem alone, SECTORS_2 and Sectors_1, in file order and not
    // by number. The Sectors of [O] belongs to another section, and the line with the semicolon is
    // a comment. Keys come back as the file spells them, without the blanks before "=".
    const std::string text =
        "[O]\nSectors=9\n[M]\nsectors=2\nOther=1\nSECTORS_2 = b \n;Sectors_3=c\nSectors_1=a\n[N]\n";
    const auto found = FindPrefixed(text, "m", "Sectors");
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].key, "sectors");
    EXPECT_EQ(found[0].value, "2");
    EXPECT_EQ(found[1].key, "SECTORS_2");
    EXPECT_EQ(found[1].value, "b");
    EXPECT_EQ(found[2].key, "Sectors_1");
}

}  // namespace
}  // namespace morvane::profile
