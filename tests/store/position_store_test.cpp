// PositionStore on real c5ee.ini files: the nothing-read rule, in-place writes, failures reported.
#include "store/position_store.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/scratch_directory.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::ScratchDirectory;
using testing::WriteBytes;

// Checks what PositionStore reads from and writes to c5ee.ini, comparing whole files byte for byte
// so that a stray change anywhere shows up. Each test gets its own scratch directory from the
// fixture, but names the file by a relative path and so depends on the current directory.
class PositionStoreTest : public ::testing::Test {
protected:
    ScratchDirectory dir;
};

struct ReadCase {
    const char* what;
    const char* file;  // nullptr: no c5ee.ini at all
    ToolboxPosition expected;
    bool anythingRead;
};

// Read reports false when all four values come out as 0, whether missing, zero or not a number; a
// single width=300 is enough for true. Only a matching pair of quotes is taken off, so the
// unclosed "4 reads as 0.
TEST_F(PositionStoreTest, ReadAppliesTheNothingReadRule) {
    const ReadCase cases[] = {
        {"no file", nullptr, {}, false},
        {"no section", "[Other]\r\nxpos=5\r\n", {}, false},
        {"all four 0", "[Fieldbox]\r\nxpos=0\r\nypos=0\r\nwidth=0\r\nheight=0\r\n", {}, false},
        {"auto reads as 0",
         "[Fieldbox]\r\nxpos=auto\r\nypos=0\r\nwidth=0\r\nheight=0\r\n",
         {},
         false},
        {"only width", "[Fieldbox]\r\nwidth=300\r\n", {0, 0, 300, 0}, true},
        {"values in quotes, as the Windows profile functions read them",
         "[Fieldbox]\r\nxpos=\"640\"\r\nypos='-20'\r\nwidth= \"300\" \r\nheight=\"4\r\n",
         {640, -20, 300, 0},
         true},
        {"other case, other order, among others",
         "[FIELDBOX]\r\nHEIGHT=4\r\nzoom=2\r\nXPOS=-1\r\nWidth=3\r\nyPos=2\r\n",
         {-1, 2, 3, 4},
         true},
    };
    for (const auto& c : cases) {
        // Clears the file of the case before; removing a file that does not exist is no error
        // here.
        fs::remove("c5ee.ini");
        if (c.file) WriteBytes("c5ee.ini", c.file);
        // Starting from nines shows that Read overwrites all four values even when it returns
        // false.
        ToolboxPosition read{9, 9, 9, 9};
        EXPECT_EQ(PositionStore::Read(read), c.anythingRead) << c.what;
        EXPECT_EQ(read, c.expected) << c.what;
        // Reading must neither create a missing file nor remove one that is there.
        EXPECT_EQ(fs::exists("c5ee.ini"), c.file != nullptr) << c.what;
    }
}

TEST_F(PositionStoreTest, ReadIgnoresAFileInTheWindowsDirectory) {
    WriteBytes(dir.windowsDirectory() / "c5ee.ini", "[Fieldbox]\r\nxpos=5\r\n");
    ToolboxPosition read;
    EXPECT_FALSE(PositionStore::Read(read));
}

TEST_F(PositionStoreTest, WriteChangesTheFourKeysWhereTheyStandAndNothingElse) {
    // The text mixes CRLF, LF and a lone CR, and has the keys out of order, so any normalising or
    // sorting would show. The spaces around the = of ypos survive, the one after its value does
    // not.
    const std::string before =
        "; IDE settings\r\n[Editor]\nfont=Courier\n\n[Fieldbox]\r\nheight=1\r\n"
        "ypos = 2 \r\nvisible=1\r\nxpos=3\r\nwidth=4\r\n\r\n[Last]\rk=v";
    WriteBytes("c5ee.ini", before);
    ASSERT_TRUE(PositionStore::Write({10, -20, 0, 2147483647}));
    EXPECT_EQ(ReadBytes("c5ee.ini"),
              "; IDE settings\r\n[Editor]\nfont=Courier\n\n[Fieldbox]\r\nheight=2147483647\r\n"
              "ypos = -20\r\nvisible=1\r\nxpos=10\r\nwidth=0\r\n\r\n[Last]\rk=v");
}

TEST_F(PositionStoreTest, WriteThenReadGivesBackEveryEdgeValue) {
    for (std::int32_t v : {0, -1, 2147483647, -2147483647 - 1}) {
        // ypos stays 1 because with v = 0 all four values would be 0, which Read reports as
        // nothing read.
        const ToolboxPosition written{v, 1, v, v};
        ASSERT_TRUE(PositionStore::Write(written));
        ToolboxPosition read;
        EXPECT_TRUE(PositionStore::Read(read));
        EXPECT_EQ(read, written);
    }
    // One section with four keys remains after four writes, so later rounds replaced the values
    // instead of appending.
    EXPECT_EQ(
        ReadBytes("c5ee.ini"),
        "[Fieldbox]\r\nxpos=-2147483648\r\nypos=1\r\nwidth=-2147483648\r\nheight=-2147483648\r\n");
}

TEST_F(PositionStoreTest, FileRemovedBeforeWriteIsCreatedWithTheKeysInOrder) {
    WriteBytes("c5ee.ini", "[Fieldbox]\r\nxpos=1\r\n");
    ToolboxPosition read;
    // The file is read successfully first, so the write cannot depend on it still being there.
    ASSERT_TRUE(PositionStore::Read(read));
    fs::remove("c5ee.ini");
    ASSERT_TRUE(PositionStore::Write({640, 0, -5, 7}));
    EXPECT_EQ(ReadBytes("c5ee.ini"),
              "[Fieldbox]\r\nxpos=640\r\nypos=0\r\nwidth=-5\r\nheight=7\r\n");
}

TEST_F(PositionStoreTest, WriteToAReadOnlyFileFailsAndChangesNothing) {
    const std::string before = "[Fieldbox]\r\nxpos=1\r\n";
    WriteBytes("c5ee.ini", before);
    testing::MakeReadOnly("c5ee.ini");
    const WriteResult result = PositionStore::Write({1, 2, 3, 4});
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.reason.empty());
    EXPECT_EQ(ReadBytes("c5ee.ini"), before);
}

}  // namespace
}  // namespace morvane
