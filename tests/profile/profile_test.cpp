// The profile service on real files: resolution of names, unreadable files, atomic and safe writes.
#include "profile/profile.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <cstdint>
#include <filesystem>

#include "profile/profile_path.h"
#include "support/large_text.h"
#include "support/scratch_directory.h"

namespace morvane::profile {
namespace {

namespace fs = std::filesystem;
using morvane::testing::ListDirectory;
using morvane::testing::MakeReadOnly;
using morvane::testing::ReadBytes;
using morvane::testing::ScratchDirectory;
using morvane::testing::WriteBytes;

// The leading dot and backslash tie the name to the current directory, where the tests put their
// files under the plain name; a bare `c5ee.ini` would be looked up in the Windows directory
// instead. Most tests write raw bytes there, go through ReadString or WriteOne with this name, and
// then compare the bytes and the directory listing, so a stray temporary file shows as well as a
// wrong value.
constexpr const char* kIde = ".\\c5ee.ini";

// Wraps the one pair in a span of length 1, as WriteStrings takes a list of pairs. The result
// carries both the success flag and the reason text that the tests compare.
WriteResult WriteOne(std::string_view section, std::string_view key, std::string_view value,
                     std::string_view file = kIde) {
    const KeyValue kv{key, value};
    return WriteStrings(section, std::span(&kv, 1), file);
}

class Profile : public ::testing::Test {
protected:
    ScratchDirectory dir;
};

TEST_F(Profile, ReadGivesTrimmedUnquotedValueOrDefault) {
    WriteBytes("c5ee.ini", "[Fieldbox]\r\nxpos=\"12\"\r\nypos=' 3 '\r\nname=\"1\r\nlong=" +
                               std::string(1500, 'A') + "\r\n");
    // One matching pair of quotes is removed, double or single, and the spaces inside it stay, so
    // `' 3 '` gives a 3 with a space on each side. A quote without its partner is part of the
    // value.
    EXPECT_EQ(ReadString("fieldbox", "XPOS", "D", kIde), "12");
    EXPECT_EQ(ReadString("Fieldbox", "ypos", "D", kIde), " 3 ");
    EXPECT_EQ(ReadString("Fieldbox", "name", "D", kIde), "\"1");
    // A value is cut to 1023 characters, here from 1500.
    EXPECT_EQ(ReadString("Fieldbox", "long", "D", kIde), std::string(1023, 'A'));
    EXPECT_EQ(ReadString("Fieldbox", "none", "D", kIde), "D");
    EXPECT_EQ(ReadString("Other", "xpos", "D", kIde), "D");
}

TEST_F(Profile, UnreadableFilesGiveTheDefaultWithoutBlocking) {
    EXPECT_EQ(ReadString("Fieldbox", "xpos", "D", kIde), "D");
    EXPECT_FALSE(fs::exists("c5ee.ini")) << "a read never creates the file";

    // A directory under the file's name can be found but not read as a file: a read falls back to
    // the default, while a save has to say why it failed.
    fs::create_directory("c5ee.ini");
    EXPECT_EQ(ReadString("Fieldbox", "xpos", "D", kIde), "D");
    EXPECT_EQ(WriteOne("Fieldbox", "xpos", "1").reason,
              "the file cannot be read: it is a directory");
    fs::remove("c5ee.ini");
#ifndef _WIN32
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a read
    // that did not guard against this would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo("c5ee.ini", 0644), 0);
    EXPECT_EQ(ReadString("Fieldbox", "xpos", "D", kIde), "D");
    EXPECT_EQ(WriteOne("Fieldbox", "xpos", "1").reason,
              "the file cannot be read: it is not a regular file");
#endif
}

TEST_F(Profile, LargeFilesAreReadAndWrittenLikeSmallOnes) {
    // A file this large is mapped rather than copied; the result must not differ.
    std::string filler;
    while (filler.size() < (3u << 20)) filler += "[S" + std::to_string(filler.size()) + "]\nk=v\n";
    // The filler names each section after the text's size so far (S0, then S9), so no name
    // repeats. The wanted section comes after more than 3 MiB of them, and the last line has no
    // line end.
    WriteBytes("c5ee.ini", filler + "[Fieldbox]\nxpos=12\n[Last]\nk=v");
    EXPECT_EQ(ReadString("Fieldbox", "xpos", "D", kIde), "12");
    // ypos is a new key: it goes after the last key of its section, before `[Last]`, and takes the
    // LF line end of the file.
    ASSERT_TRUE(WriteOne("Fieldbox", "ypos", "7"));
    EXPECT_PRED_FORMAT2(morvane::testing::SameText,
                        filler + "[Fieldbox]\nxpos=12\nypos=7\n[Last]\nk=v", ReadBytes("c5ee.ini"));
}

TEST_F(Profile, NamesResolveAgainstTheCurrentOrTheWindowsDirectory) {
    // Both directories hold a file of the same name with different values, so the value read tells
    // which one was used.
    WriteBytes("c5ee.ini", "[Fieldbox]\r\nxpos=cwd\r\n");
    WriteBytes(dir.windowsDirectory() / "c5ee.ini", "[Fieldbox]\r\nxpos=windir\r\n");
    EXPECT_EQ(ReadString("Fieldbox", "xpos", "D", ".\\c5ee.ini"), "cwd");
    EXPECT_EQ(ReadString("Fieldbox", "xpos", "D", "./c5ee.ini"), "cwd");
    EXPECT_EQ(ReadString("Fieldbox", "xpos", "D", "c5ee.ini"), "windir");

    // Saving follows the same rule as reading: a bare name is created in the Windows directory and
    // nothing appears in the current one.
    ASSERT_TRUE(WriteOne("S", "k", "v", "morvane.INI"));
    EXPECT_TRUE(fs::exists(dir.windowsDirectory() / "morvane.INI"));
    EXPECT_FALSE(fs::exists("morvane.INI"));
}

// The seam's paths are UTF-8 text; on Windows every name goes to UTF-16 and back, a character
// beyond the first plane as a surrogate pair.
TEST_F(Profile, AFolderNamedBeyondAsciiIsFoundAndShownAsItIsSpelled) {
    const std::u8string folder = u8"Prüfung 日本 \U0001D11E";
    fs::create_directory(folder);
    fs::current_path(folder);
    WriteBytes("c5ee.ini", "[Fieldbox]\r\nxpos=1\r\n");
    EXPECT_EQ(ReadString("Fieldbox", "xpos", "D", kIde), "1");
    ASSERT_TRUE(WriteOne("Fieldbox", "xpos", "2"));
    EXPECT_EQ(ReadBytes("c5ee.ini"), "[Fieldbox]\r\nxpos=2\r\n");
    // The path shown to the user must come back as the same UTF-8 text, not escaped or with
    // characters replaced.
    EXPECT_EQ(DisplayName(ResolveProfilePath(kIde).path),
              testing::NativeOf(fs::current_path() / "c5ee.ini").utf8());
    // Leaves the folder before the fixture goes away, since Windows will not remove a directory
    // that is some process's current one.
    fs::current_path(dir.path());
}

#ifdef _WIN32
TEST_F(Profile, ANameThatIsNotUtf8CannotBeUsed) {
    // The byte 0xFF occurs nowhere in valid UTF-8, so the name has no UTF-16 form to open. A read
    // treats that like a missing file; a save reports it and creates nothing.
    EXPECT_EQ(ReadString("Fieldbox", "xpos", "D", ".\\c5ee\xff.ini"), "D");
    const WriteResult written = WriteOne("Fieldbox", "xpos", "1", ".\\c5ee\xff.ini");
    EXPECT_FALSE(written.ok);
    EXPECT_EQ(written.reason, "the file name cannot be used on this system");
    EXPECT_EQ(ListDirectory("."), "");
}
#endif

#ifndef _WIN32
// Windows refuses to remove a directory that a process works in.
TEST_F(Profile, AVanishedCurrentDirectoryReadsAsNothingAndRefusesASave) {
    fs::create_directory("gone");
    fs::current_path("gone");
    // Removed by its full path while the process still stands in it, which leaves a current
    // directory that no longer has a name.
    fs::remove(dir.path() / "gone");
    const std::string_view keys[] = {"xpos", "ypos"};
    // With several keys asked for at once, each still gets its own default, so the result has as
    // many entries as there are keys.
    EXPECT_EQ(ReadStrings("Fieldbox", keys, "0", kIde), (std::vector<std::string>{"0", "0"}));
    const WriteResult written = WriteOne("Fieldbox", "xpos", "1");
    EXPECT_FALSE(written.ok);
    EXPECT_EQ(written.reason, "the current directory no longer exists");
    ASSERT_TRUE(WriteOne("S", "k", "v", "morvane.INI")) << "a bare name does not need it";
    EXPECT_EQ(ReadString("S", "k", "-", "morvane.INI"), "v");
}

// Windows' own file system already ignores letter case.
TEST_F(Profile, AFileNamedInOtherLetterCaseIsTheOneUsedWhereNoneHasTheExactName) {
    WriteBytes("C5EE.INI", "[Fieldbox]\r\nxpos=1\r\n");
    EXPECT_EQ(ReadString("Fieldbox", "xpos", "D", kIde), "1");
    ASSERT_TRUE(WriteOne("Fieldbox", "xpos", "2"));
    // The save goes to the file that was found; a second file in the requested spelling would
    // split the settings between the two.
    EXPECT_EQ(ListDirectory("."), "C5EE.INI");
    EXPECT_EQ(ReadBytes("C5EE.INI"), "[Fieldbox]\r\nxpos=2\r\n");

    // The exact name, once there, is the one read and saved, though the other sorts first.
    WriteBytes("c5ee.ini", "[Fieldbox]\r\nxpos=3\r\n");
    EXPECT_EQ(ReadString("Fieldbox", "xpos", "D", kIde), "3");
    ASSERT_TRUE(WriteOne("Fieldbox", "xpos", "4"));
    EXPECT_EQ(ReadBytes("c5ee.ini"), "[Fieldbox]\r\nxpos=4\r\n");
    // The file in the other letter case keeps the 2 from the earlier save, so the last save
    // touched the exact name only.
    EXPECT_EQ(ReadBytes("C5EE.INI"), "[Fieldbox]\r\nxpos=2\r\n");
    EXPECT_EQ(ListDirectory("."), "C5EE.INI c5ee.ini");
}

#endif

TEST_F(Profile, WriteReplacesTheFileAndLeavesNoTemporaryFile) {
    // The UTF-8 byte order mark at the start and the missing line end at the end are both kept;
    // only the value changes, even though it grows from one character to two.
    WriteBytes("c5ee.ini", "\xEF\xBB\xBF[Fieldbox]\nxpos=1\n[Other]\na=b");
#ifndef _WIN32
    // With the common umask of 022 a new file would get 0644, so 0640 survives the replacement
    // only if the save carries the old permissions over.
    ASSERT_EQ(::chmod("c5ee.ini", 0640), 0);
#endif
    ASSERT_TRUE(WriteOne("Fieldbox", "xpos", "99"));
    EXPECT_EQ(ReadBytes("c5ee.ini"), "\xEF\xBB\xBF[Fieldbox]\nxpos=99\n[Other]\na=b");
#ifndef _WIN32
    EXPECT_EQ(fs::status("c5ee.ini").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
    EXPECT_EQ(ListDirectory("."), "c5ee.ini");
}

TEST_F(Profile, ReadOnlyFileIsRefusedAndUnchangedEvenForRoot) {
    const std::string before = "[Fieldbox]\r\nxpos=1\r\n";
    WriteBytes("c5ee.ini", before);
    // On POSIX systems root may write a file whatever its permission bits say, so a failed open
    // cannot be relied on to refuse the save; the read-only state itself has to count.
    MakeReadOnly("c5ee.ini");
    const WriteResult result = WriteOne("Fieldbox", "xpos", "99");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, "the file is read-only");
    EXPECT_EQ(ReadBytes("c5ee.ini"), before);
    EXPECT_EQ(ListDirectory("."), "c5ee.ini");
}

#ifndef _WIN32
TEST_F(Profile, SymbolicLinkIsKeptAndItsTargetUpdated) {
    fs::create_directory("real");
    WriteBytes("real/target.ini", "[Fieldbox]\r\nxpos=1\r\n");
    fs::create_symlink("real/target.ini", "c5ee.ini");
    ASSERT_TRUE(WriteOne("Fieldbox", "xpos", "99"));
    // Renaming a new file over the link's own name would turn it into a regular file and leave the
    // target with its old value, so the save has to work on the path the link leads to.
    EXPECT_TRUE(fs::is_symlink("c5ee.ini"));
    EXPECT_EQ(ReadBytes("real/target.ini"), "[Fieldbox]\r\nxpos=99\r\n");

    // The target is missing but its directory `real` exists, so the save creates the target
    // through the link.
    fs::create_symlink("real/missing.ini", "dangling.ini");
    ASSERT_TRUE(WriteOne("Fieldbox", "xpos", "5", ".\\dangling.ini"));
    EXPECT_TRUE(fs::is_symlink("dangling.ini"));
    EXPECT_EQ(ReadBytes("real/missing.ini"), "[Fieldbox]\r\nxpos=5\r\n");

    // Where the link leads to a directory that is not there, the link is named as the cause.
    fs::create_symlink("gone/missing.ini", "nowhere.ini");
    const WriteResult nowhere = WriteOne("Fieldbox", "xpos", "5", ".\\nowhere.ini");
    EXPECT_FALSE(nowhere.ok);
    EXPECT_EQ(nowhere.reason, "it is a symbolic link to a file that does not exist");
}

#else
TEST_F(Profile, FileLockedByAnotherProgramIsReportedAndUnchanged) {
    const std::string before = "[Fieldbox]\r\nxpos=1\r\n";
    WriteBytes("c5ee.ini", before);
    // The handle has write access and shares reading only, so another open for writing is refused
    // while it lives.
    HANDLE other = CreateFileW(L"c5ee.ini", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    const WriteResult result = WriteOne("Fieldbox", "xpos", "99");
    // Closed before the bytes are compared: while a handle with write access is open, an open for
    // reading that does not share writing is refused as well.
    CloseHandle(other);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, "the file is in use by another program");
    EXPECT_EQ(ReadBytes("c5ee.ini"), before);
    EXPECT_EQ(ListDirectory("."), "c5ee.ini");
}
#endif

TEST_F(Profile, WritesThatWouldBreakTheLineStructureAreRefused) {
    WriteBytes("c5ee.ini", "[Fieldbox]\r\nxpos=1\r\n");
    // Each row would change how the file is read back. The value `1\r\nzz=2` would add a key zz,
    // the key `a=b` would be read as key a, and `[a]` would look like a section header. The last
    // value gives its length of 2 because a plain C string would end at the NUL.
    const struct {
        const char* section;
        std::string key;
        std::string value;
    } refused[] = {
        {"Fieldbox", "xpos", "1\r\nzz=2"},
        {"Fieldbox", "xpos", "1\n"},
        {"Field]box", "xpos", "1"},
        {"Field\nbox", "xpos", "1"},
        {"Fieldbox", "a=b", "1"},
        {"Fieldbox", "x\rpos", "1"},
        {"Fieldbox", "", "1"},
        {"Fieldbox", "[a]", "1"},
        {"", "xpos", "1"},
        {"Fieldbox", "xpos", std::string("1\0", 2)},
    };
    for (const auto& r : refused) {
        const WriteResult result = WriteOne(r.section, r.key, r.value);
        EXPECT_FALSE(result.ok) << r.section << "/" << r.key;
        EXPECT_FALSE(result.reason.empty());
    }
    // One comparison after the loop is enough: no row may write, so a row that got through would
    // show here.
    EXPECT_EQ(ReadBytes("c5ee.ini"), "[Fieldbox]\r\nxpos=1\r\n");
}

TEST_F(Profile, Utf16FilesAreReadAndWrittenInTheirOwnEncoding) {
    // Puts a zero byte after each character, which is right for code points up to U+00FF; 0xE9
    // thus becomes the unit for é.
    auto utf16le = [](std::string_view ascii) {
        std::string out = "\xFF\xFE";
        for (char c : ascii) out += std::string{c, '\0'};
        return out;
    };
    // The extra 0x01 makes the length odd: half a code unit at the end, which is not text but must
    // still be there after the save.
    WriteBytes("c5ee.ini", utf16le("[Fieldbox]\r\nxpos=12\r\nname=\xE9\r\n") + "\x01");
    EXPECT_EQ(ReadString("Fieldbox", "xpos", "D", kIde), "12");
    ASSERT_TRUE(WriteOne("Fieldbox", "xpos", "99"));
    EXPECT_EQ(ReadBytes("c5ee.ini"), utf16le("[Fieldbox]\r\nxpos=99\r\nname=\xE9\r\n") + "\x01");

    // Unchanged code units are copied as they are, even a lone surrogate; only new text is encoded.
    auto utf16be = [](std::string_view ascii) {
        std::string out;
        for (char c : ascii) out += std::string{'\0', c};
        return out;
    };
    // After the byte order mark comes 0xD801, a high surrogate followed by a line end instead of
    // its partner. The run of A bytes is 2 MiB long, an even count, so the units after it stay
    // aligned.
    const std::string big = "\xFE\xFF\xD8\x01" + utf16be("\n[O]\n") + std::string(2 << 20, 'A') +
                            utf16be("\n[Fieldbox]");
    WriteBytes("c5ee.ini", big);
    // The single byte 0xE9 is not complete UTF-8; it is taken as é and written as 00 E9. The file
    // ends in a header without a line end, so one is added before the new key.
    ASSERT_TRUE(WriteOne("Fieldbox", "w", "\xE9"));
    EXPECT_TRUE(ReadBytes("c5ee.ini") == big + utf16be("\nw=\xE9\n"));
}

// Text is decoded several code units at a time: a unit that is not ASCII, in either byte of it, is
// found wherever it falls among its neighbours, in both byte orders.
TEST_F(Profile, Utf16UnitsAreDecodedAtEveryPositionInBothByteOrders) {
    // 0x007F and 0x0080 lie on either side of the end of ASCII. 0x4100 has a zero low byte, so a
    // test of that byte alone would take it for ASCII; the last four in a row fill a group of four
    // units with it.
    const std::vector<std::uint16_t> value = {'a',    0x00E9, 0x4100, 'b',    0x20AC, 0x007F,
                                              0x0080, 'c',    0x4100, 0x4100, 0x4100, 0x4100};
    // The literal is split before b and c because a hex escape takes in every hex digit that
    // follows it, and both letters are hex digits.
    const std::string expected =
        "a\xC3\xA9\xE4\x84\x80"
        "b\xE2\x82\xAC\x7F\xC2\x80"
        "c\xE4\x84\x80\xE4\x84\x80\xE4\x84\x80\xE4\x84\x80";
    for (const bool bigEndian : {false, true}) {
        // Each x in the value of v moves the tested text by one unit. It starts after 17 units,
        // counting the byte order mark, at shift 0 and after 20 at shift 3, so every position
        // within a group of four occurs.
        for (std::size_t shift = 0; shift < 4; ++shift) {
            // The byte order mark goes through the same byte swap as the text, so it comes out as
            // FF FE or FE FF to match the order being tested.
            std::vector<std::uint16_t> units = {0xFEFF};
            const std::string keys = "[Fieldbox]\nv=" + std::string(shift, 'x') + "\nw=";
            units.insert(units.end(), keys.begin(), keys.end());
            units.insert(units.end(), value.begin(), value.end());
            std::string bytes;
            for (std::uint16_t u : units) {
                const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
                // For 0x20AC the high byte is 20 and the low byte AC, giving 20 AC in big-endian
                // order and AC 20 in little-endian.
                bytes += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
            }
            WriteBytes("c5ee.ini", bytes);
            EXPECT_EQ(ReadString("Fieldbox", "w", "D", kIde), expected)
                << (bigEndian ? "big" : "little") << "-endian, shifted by " << shift;
        }
    }
}

}  // namespace
}  // namespace morvane::profile
