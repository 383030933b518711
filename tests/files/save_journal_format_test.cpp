// The journal's byte format and its digests, alike on every system: the one format read and
// written byte for byte, another format told from a torn journal, digests the same however their
// bytes are cut, and the first changed byte found with the digest of what comes before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "files/save_journal.h"
#include "support/journal_cases.h"

namespace morvane {
namespace {

using testing::Encoded;
using testing::kNew;
using testing::kOld;

// The journal of the save of kOld to kNew exactly as 0.5.0 wrote it, without the new tail.
const std::string kJournalOf050 =
    "morvane save journal 4\n"
    "2049 1048577 16 30 31 18 14 00e9f6c270367692 69ebf9ee8f45d030 2541 0\n"
    "/home/ide/c5ee.ini1\n[Other]\na=b\n"
    "a5df3bd8c0b9e516\n";

// A journal exactly as this version writes it for the save of kOld to kNew is read and written
// again byte for byte; its format is this version's for good. One of 0.5.0, which this version
// still replays, reads as the same save, without the new tail.
TEST(SaveJournalFormat, AJournalIsReadAndWrittenAgainByteForByte) {
    const std::string written =
        "morvane save journal 5\n"
        "2049 1048577 16 30 31 18 14 00e9f6c270367692 69ebf9ee8f45d030 2541 0\n"
        "/home/ide/c5ee.ini1\n[Other]\na=b\n"
        "22\n[Other]\na=b\n"
        "c92a7bc7cb624a71\n";
    const files::DecodedJournal decoded = files::DecodeJournal(written);
    ASSERT_EQ(decoded.state, files::JournalState::Complete);
    const files::SaveJournal& journal = decoded.journal;
    EXPECT_TRUE(journal.recordsNewTail);
    EXPECT_EQ(journal.newTail, kNew.substr(16));
    EXPECT_EQ(journal.target, "/home/ide/c5ee.ini");
    EXPECT_EQ(journal.volume, 2049u);
    EXPECT_EQ(journal.fileId, 1048577u);
    EXPECT_EQ(journal.offset, 16u);
    EXPECT_EQ(journal.oldLength, kOld.size());
    EXPECT_EQ(journal.newLength, kNew.size());
    EXPECT_EQ(journal.oldTail, kOld.substr(16));
    EXPECT_EQ(journal.mode, 04755u);
    const std::string_view old(kOld);
    const std::string_view newTail = std::string_view(kNew).substr(16);
    EXPECT_EQ(journal.headDigest, files::DigestOfHead(std::span(&old, 1), 16));
    EXPECT_EQ(journal.newTailDigest, files::DigestOf(std::span(&newTail, 1)));
    EXPECT_EQ(Encoded(journal), written);

    const files::DecodedJournal of050 = files::DecodeJournal(kJournalOf050);
    ASSERT_EQ(of050.state, files::JournalState::Complete);
    EXPECT_FALSE(of050.journal.recordsNewTail);
    files::SaveJournal withNewTail = of050.journal;
    withNewTail.newTail = kNew.substr(16);
    EXPECT_EQ(Encoded(withNewTail), written);
}

// A whole first line that names another format, older or newer, is another Morvane's journal and
// says which; a first line cut short, or a journal of this format cut short or changed, is what a
// crash while it was written leaves.
TEST(SaveJournalFormat, AJournalOfAnotherFormatIsToldFromATornOne) {
    const std::string ours = Encoded(files::DecodeJournal(kJournalOf050).journal);
    const struct {
        const char* name;
        std::string bytes;
        files::JournalState state;
        const char* formatLine;
    } cases[] = {
        {"of 0.2.0", "morvane save journal 2\n2049 1048577 16 30 31 18 14 bb1c1b2bf3044185",
         files::JournalState::OtherFormat, "morvane save journal 2"},
        {"of 0.3.0", "morvane save journal 3\n", files::JournalState::OtherFormat,
         "morvane save journal 3"},
        {"of a later version", "morvane save journal 6\nwhatever follows",
         files::JournalState::OtherFormat, "morvane save journal 6"},
        {"of a later version of this number", "morvane save journal 5 compressed\nwhatever",
         files::JournalState::OtherFormat, "morvane save journal 5 compressed"},
        {"empty", "", files::JournalState::Incomplete, ""},
        {"a first line cut short", "morvane save jour", files::JournalState::Incomplete, ""},
        {"this version's first line cut short", "morvane save journal 5",
         files::JournalState::Incomplete, ""},
        {"this format cut short", ours.substr(0, ours.size() - 1), files::JournalState::Incomplete,
         ""},
        {"this format with a byte changed", ours.substr(0, 40) + "9" + ours.substr(41),
         files::JournalState::Incomplete, ""},
        {"not a journal", "[Fieldbox]\nxpos=1\n", files::JournalState::Incomplete, ""},
    };
    for (const auto& c : cases) {
        const files::DecodedJournal decoded = files::DecodeJournal(c.bytes);
        EXPECT_EQ(decoded.state, c.state) << c.name;
        EXPECT_EQ(decoded.formatLine, c.formatLine) << c.name;
    }
}

// The digest of bytes cut into pieces of every awkward size, below, at and above a stripe, is
// that of the whole; any one byte changed, in a stripe or in the rest, changes it.
TEST(SaveJournalFormat, ADigestIsTheSameHoweverTheBytesAreCut) {
    std::string bytes;
    for (int i = 0; bytes.size() < 1000; ++i) bytes += "Key" + std::to_string(i) + "=v\r\n";
    const std::string_view whole(bytes);
    {
        const std::uint64_t expected = files::DigestOf(std::span(&whole, 1));
        for (const std::size_t cut : {1, 3, 7, 8, 9, 31, 32, 33, 64, 100, 999}) {
            files::Digest digest;
            for (std::size_t at = 0; at < whole.size(); at += cut)
                digest.Add(whole.substr(at, cut));
            EXPECT_EQ(digest.value(), expected) << "pieces of " << cut;
        }
        // Uneven pieces, empty ones among them.
        std::vector<std::string_view> pieces;
        for (std::size_t at = 0, cut = 0; at < whole.size(); at += cut, cut = (cut * 7 + 5) % 71) {
            pieces.push_back(whole.substr(at, cut));
        }
        EXPECT_EQ(files::DigestOf(pieces), expected);
        for (const std::size_t at : {std::size_t{0}, std::size_t{15}, whole.size() - 1}) {
            std::string changed = bytes;
            changed[at] ^= 1;
            const std::string_view view(changed);
            EXPECT_NE(files::DigestOf(std::span(&view, 1)), expected) << at;
        }
        // A length that is not a multiple of a stripe leaves its rest in the digest as well.
        for (const std::size_t length : {0, 1, 4, 8, 12, 31, 35}) {
            const std::string_view head = whole.substr(0, length);
            const std::string_view longer = whole.substr(0, length + 1);
            EXPECT_NE(files::DigestOf(std::span(&head, 1)), files::DigestOf(std::span(&longer, 1)))
                << length;
        }
    }
}

// Bytes of many segments, digested whole or in pieces that straddle the segments' bounds, give one
// digest; a byte changed in any segment, or two segments
// swapped, change it. The digest of nine segments and five bytes is this version's for good: a
// later one reads its journals with it.
TEST(SaveJournalFormat, ADigestOfManySegmentsIsTheSameHoweverTheyAreGiven) {
    constexpr std::size_t kSegment = files::Digest::kSegmentBytes;
    std::string fixed(9 * kSegment + 5, '\0');
    for (std::size_t i = 0; i < fixed.size(); ++i) {
        fixed[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
    }
    const std::string_view fixedView(fixed);
    EXPECT_EQ(files::DigestOf(std::span(&fixedView, 1)), 0x0e7b39361d6d9547u);

    std::string bytes;
    for (int i = 0; bytes.size() < 20 * kSegment + 100; ++i) {
        bytes += "Key" + std::to_string(i) + "=C:\\IDE\\value\r\n";
    }
    const std::string_view whole(bytes);
    const std::uint64_t expected = files::DigestOf(std::span(&whole, 1));
    for (const std::size_t cut : {kSegment - 1, kSegment + 3, 9 * kSegment + 5}) {
        files::Digest digest;
        for (std::size_t at = 0; at < whole.size(); at += cut) digest.Add(whole.substr(at, cut));
        EXPECT_EQ(digest.value(), expected) << "pieces of " << cut;
    }
    files::Digest startedShort;
    startedShort.Add(whole.substr(0, 7));
    startedShort.Add(whole.substr(7));
    EXPECT_EQ(startedShort.value(), expected);
    for (const std::size_t at :
         {std::size_t{0}, 5 * kSegment + 17, 19 * kSegment, bytes.size() - 1}) {
        std::string changed = bytes;
        changed[at] ^= 1;
        const std::string_view view(changed);
        EXPECT_NE(files::DigestOf(std::span(&view, 1)), expected) << at;
    }
    std::string swapped = bytes;
    std::swap_ranges(swapped.begin() + 3 * kSegment, swapped.begin() + 4 * kSegment,
                     swapped.begin() + 11 * kSegment);
    const std::string_view view(swapped);
    EXPECT_NE(files::DigestOf(std::span(&view, 1)), expected);
}

// The first difference of a file of several chunks and new bytes in uneven pieces, wherever it
// lies, with the digest of the head before it, whether or not the pieces that are the file's own
// bytes are read; a file that cannot be read gives none.
TEST(SaveJournalFormat, TheFirstDifferenceComesWithTheDigestOfTheHead) {
    std::string file;
    for (int i = 0; file.size() < 700000; ++i) file += "Key" + std::to_string(i) + "=value\r\n";
    const files::ReadFileBytes readFile = [&file](std::uint64_t offset, std::size_t length) {
        return std::optional(std::string_view(file).substr(offset, length));
    };
    const struct {
        const char* name;
        std::size_t at;  // the first byte changed; the file's size for none
        std::string appended;
    } cases[] = {
        {"the first byte", 0, ""},
        {"in a later chunk", 300001, ""},
        {"the last byte", file.size() - 1, ""},
        {"none", file.size(), ""},
        {"bytes appended", file.size(), "[More]\r\n"},
    };
    for (const auto& c : cases) {
        std::string fresh = file + c.appended;
        if (c.at < file.size()) fresh[c.at] ^= 1;
        std::vector<std::string_view> pieces;
        const std::string_view view(fresh);
        for (std::size_t at = 0, cut = 1; at < view.size(); at += cut, cut = cut * 3 % 200003) {
            pieces.push_back(view.substr(at, cut));
        }
        const auto difference = files::FirstDifference(readFile, file.size(), pieces);
        ASSERT_TRUE(difference) << c.name;
        EXPECT_EQ(difference->offset, c.at) << c.name;
        EXPECT_EQ(difference->headDigest, files::DigestOfHead(pieces, c.at)) << c.name;
    }
    const std::string_view whole(file);
    const files::ReadFileBytes unreadable = [](std::uint64_t, std::size_t) {
        return std::optional<std::string_view>();
    };
    EXPECT_FALSE(files::FirstDifference(unreadable, file.size(), std::span(&whole, 1)));
}

}  // namespace
}  // namespace morvane
