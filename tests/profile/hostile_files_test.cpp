// Files that no IDE wrote: each is read without harm, and a save changes only the four keys' lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "app/program_frame.h"
#include "profile/profile.h"
#include "profile/text_encoding.h"
#include "store/position_store.h"
#include "support/scratch_directory.h"
#include "support/sparse_file.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using testing::ListDirectory;
using testing::ReadBytes;
using testing::ScratchDirectory;
using testing::WriteBytes;

// Splits at LF, CRLF or a lone CR and keeps each line break with its line, so that comparing two
// lines also compares their endings. For example, `a\r\nb\rc` gives `a\r\n`, `b\r` and `c`.
std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A CR followed by LF does not end the line yet; the LF does, which keeps the pair
        // together. A CR as the very last byte ends its line, and the size is tested first so that
        // the next byte is not read past the end.
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
            lines.emplace_back(text.substr(begin, i + 1 - begin));
            begin = i + 1;
        }
    }
    if (begin < text.size()) lines.emplace_back(text.substr(begin));
    return lines;
}

// Tells by its start whether a line may differ after a save. The section header counts as well,
// since a save has to add it to a file that lacks it. The line is taken by value because its
// leading blanks are cut off here.
bool OwnedBySave(std::string line) {
    line.erase(0, line.find_first_not_of(" \t"));
    for (const char* owned : {"xpos=", "ypos=", "width=", "height=", "[Fieldbox]"}) {
        if (line.rfind(owned, 0) == 0) return true;
    }
    return false;
}

// Every line of `before` is in `after`, in order and byte for byte, except the lines that the save
// owns; `after` adds nothing else. The last line may have gained a line break.
::testing::AssertionResult OnlyTheKeysLinesChanged(std::string_view before,
                                                   std::string_view after) {
    // The lines are copies, so they outlive the temporary ProfileText they come from.
    const auto old = Lines(profile::ProfileText(before).body());
    const auto now = Lines(profile::ProfileText(after).body());
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < old.size() || j < now.size()) {
        // Equal lines come first, so an owned line that the save left alone, such as the second of
        // two `xpos=` lines, is matched with itself.
        if (i < old.size() && j < now.size() && old[i] == now[j]) {
            ++i, ++j;
        } else if (j < now.size() && OwnedBySave(now[j])) {
            // An owned line in the new file either replaces the owned line at this place in the
            // old one, as `xpos=-10` does `xpos=1`, or is an added one; then only the new file's
            // index moves on.
            if (i < old.size() && OwnedBySave(old[i])) ++i;
            ++j;
        } else if (i + 1 == old.size() && j < now.size() && now[j].rfind(old[i], 0) == 0) {
            // The old file's last line had no line break and got one because lines were added
            // after it, so the old line is now a prefix of the new one.
            ++i, ++j;
        } else {
            return ::testing::AssertionFailure()
                   << "line " << i << " of the old file was lost or changed";
        }
    }
    return ::testing::AssertionSuccess();
}

// The fixed seed makes the same bytes on every run and platform, since the standard defines the
// output of mt19937; a failure can be repeated.
std::string Noise(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

std::string Repeat(std::size_t count, const std::function<std::string(std::size_t)>& make) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += make(i);
    return text;
}

// Little-endian with its byte order mark: each byte becomes a unit with a zero high byte. That
// also holds for bytes above 0x7F, so 0xC0 becomes C0 00, which the test of overlong sequences
// relies on.
std::string Utf16(std::string_view ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) out += std::string{c, '\0'};
    return out;
}

TEST(HostileFiles, AreReadWithoutHarmAndSavedChangingOnlyTheKeysLines) {
    ScratchDirectory dir;
    using namespace std::string_literals;
    const struct {
        const char* what;
        std::string bytes;
    } files[] = {
        {"binary noise", Noise(1 << 20, 1)},
        {"NUL bytes", "[Fieldbox]\r\nname=a\0b\r\nxpos=\0\r\n\0\0\0\r\nheight=7\0\r\n"s},
        {"a 100 MB single line", std::string(100 << 20, 'A')},
        {"10 000 sections",
         Repeat(10000, [](std::size_t i) { return "[S" + std::to_string(i) + "]\r\nk=v\r\n"; })},
        {"1 million keys in the section", "[Fieldbox]\r\n" +
                                              Repeat(1000000,
                                                     [](std::size_t i) {
                                                         // The only key of interest comes after all of these,
                                                         // so finding it takes a walk through the whole
                                                         // section.
                                                         return "k" + std::to_string(i) + "=" +
                                                                std::to_string(i) + "\n";
                                                     }) +
                                              "xpos=5\n"},
        {"UTF-16", Utf16("[Other]\r\na=b\r\n[Fieldbox]\r\nxpos=1\r\n")},
        {"CR-only line endings", "[Other]\ra=b\r[Fieldbox]\rypos=1\rz=2\r"},
        {"50 000 sections with CR-only line endings",
         Repeat(50000,
                [](std::size_t i) {
                    return "[S" + std::to_string(i) + "]\rpath=C:\\CLARION5\\LIBSRC\\value\r";
                }) +
             "[Fieldbox]\rxpos=1\r[Last]\rk=v\r"},
        {"mixed line endings around a blank LF line", "[Fieldbox]\rwidth=1\r\n\n[Next]\ra=b\r"},
        {"[Fieldbox] repeated",
         "[Fieldbox]\r\nxpos=1\r\n[O]\r\n[Fieldbox]\r\nxpos=2\r\nypos=3\r\n"},
        {"keys repeated", "[Fieldbox]\r\nxpos=1\r\nxpos=2\r\nwidth=3\r\nwidth=4\r\n"},
        {"blanks inside the brackets", "[ \tFieldbox \t]\r\nxpos=1\r\n[ Other ]\r\na=b\r\n"},
        {"brackets that are not headers",
         "x=[Fieldbox]\r\n[Fieldbox\r\n]\r\n[]\r\n[[Fieldbox]]\r\n"},
    };
    // None of these values occurs under its key in the files above, so reading them back proves
    // that they were saved.
    const ToolboxPosition saved{-10, 20, 300, 400};
    for (const auto& file : files) {
        WriteBytes("c5ee.ini", file.bytes);
        ToolboxPosition read;
        // The result is not checked, because some of the files hold no values; here the read only
        // has to come back.
        PositionStore::Read(read);
        ASSERT_TRUE(PositionStore::Write(saved)) << file.what;
        const std::string after = ReadBytes("c5ee.ini");
        EXPECT_TRUE(OnlyTheKeysLinesChanged(file.bytes, after)) << file.what;
        ToolboxPosition again;
        EXPECT_TRUE(PositionStore::Read(again)) << file.what;
        // With repeated sections or keys this also shows that reading and saving agree on which
        // one counts: changing one `xpos=` and reading another would give an old value.
        EXPECT_EQ(again, saved) << file.what;
    }
    std::printf(
        "[ figures  ] %zu hostile files read and saved, only the four keys' lines changed\n",
        std::size(files));
}

// Sparse, so that the test costs no disk space: only its size is beyond the limit.
// A value saved into a UTF-16 file is encoded unit by unit: no byte sequence of it, however it is
// crafted, turns into a line break or a NUL that would add lines to the file.
TEST(HostileFiles, OverlongSequencesInAValueAreItsBytesNotLineBreaks) {
    ScratchDirectory dir;
    // Overlong forms of LF, CR and NUL, and a two-byte form of '[' for good measure.
    for (const std::string_view overlong :
         {"\xC0\x8A", "\xE0\x80\x8A", "\xC0\x8D", "\xC0\x80", "\xE0\x80\x80", "\xC1\x9B"}) {
        // Decoded leniently, C0 8A gives the bits 00000 and 001010, which is 0x0A, a line feed.
        // The value would then break into three lines, with `[Injected]` as a section and `evil=1`
        // as its key.
        const std::string value =
            "7" + std::string(overlong) + "[Injected]" + std::string(overlong) + "evil=1";
        WriteBytes("c5ee.ini", Utf16("[Fieldbox]\r\nxpos=1\r\n[Other]\r\na=b\r\n"));
        const profile::KeyValue kv{"xpos", value};
        // The `.\` prefix aims at the current directory; a bare name such as morvane.INI is looked
        // up in the Windows directory.
        ASSERT_TRUE(profile::WriteStrings("Fieldbox", std::span(&kv, 1), ".\\c5ee.ini"));
        EXPECT_EQ(profile::ReadString("Injected", "evil", "none", ".\\c5ee.ini"), "none");
        EXPECT_EQ(profile::ReadString("Other", "a", "", ".\\c5ee.ini"), "b");
        // The whole file is compared: each byte of the value must be stored as a unit of its own,
        // and nothing else may change.
        EXPECT_EQ(ReadBytes("c5ee.ini"),
                  Utf16("[Fieldbox]\r\nxpos=" + value + "\r\n[Other]\r\na=b\r\n"));
    }
}

TEST(HostileFiles, AFileBeyondTheSizeLimitReadsAsNoValuesAndIsNeverSaved) {
    ScratchDirectory dir;
    const std::string head = "[Fieldbox]\r\nxpos=10\r\nypos=20\r\n";
    // Widened before the shift, because 64 << 30 does not fit in a 32-bit int.
    const std::uint64_t size = std::uint64_t{64} << 30;
    for (const fs::path& file : {fs::path("c5ee.ini"), dir.windowsDirectory() / "morvane.INI"}) {
        // Real values at the start, so that a reader that took only the first part of the file
        // would find them and fail the test.
        WriteBytes(file, head);
        ASSERT_TRUE(testing::ResizeSparse(file, size)) << file;
    }
    ErrorReporter errors;
    SettingsManager settings;
    // Starts as true so that the check below also fails if the program's body did not run.
    bool read = true;
    WriteResult saved;
    const int exitCode = RunProgram(errors, settings, [&](ErrorReporter&) {
        ToolboxPosition position;
        read = PositionStore::Read(position);
        // The position must keep its defaults, without the 10 and 20 from the head of the file.
        EXPECT_EQ(position, ToolboxPosition{});
        saved = PositionStore::Write({1, 2, 3, 4});
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(read) << "the no-values message follows";
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.reason, "the file is 64.0 GiB, more than the 1 GiB that Morvane reads");
    for (const fs::path& file : {fs::path("c5ee.ini"), dir.windowsDirectory() / "morvane.INI"}) {
        // Size and first bytes stand in for a full comparison, which would mean reading 64 GiB.
        EXPECT_EQ(fs::file_size(file), size) << file;
        std::ifstream in(file, std::ios::binary);
        std::string start(head.size(), '\0');
        in.read(start.data(), static_cast<std::streamsize>(start.size()));
        EXPECT_EQ(start, head) << file;
    }
    EXPECT_EQ(ListDirectory("."), "c5ee.ini") << "no temporary file left";
}

}  // namespace
}  // namespace morvane
