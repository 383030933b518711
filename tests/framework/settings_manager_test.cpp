// SettingsManager round trips of morvane.INI in the Windows directory.
#include "framework/settings_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "support/file_identity.h"
#include "support/scratch_directory.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::ScratchDirectory;
using testing::WriteBytes;

// Each check here seeds morvane.INI with exact bytes, runs a SettingsManager through Open and
// Close, and compares the bytes left behind. The two RoundTrip overloads do this in one step;
// tests that look at SECTORS or FILENAME between the two calls drive a manager themselves. The
// file lives in the scratch Windows directory that `dir` provides, and every test gets its own
// fixture object.
class SettingsManagerTest : public ::testing::Test {
protected:
    fs::path OwnFile() const { return dir.windowsDirectory() / "morvane.INI"; }
    std::string RoundTrip(const std::string& before) {
        WriteBytes(OwnFile(), before);
        return RoundTrip();
    }
    // Nothing is edited between Open and Close, so a difference from the earlier bytes comes from
    // loading and saving alone. Called directly, it starts from whatever file is there, or from
    // none.
    std::string RoundTrip() {
        SettingsManager manager;
        manager.Open("morvane.INI");
        manager.Close();
        return ReadBytes(OwnFile());
    }
    ScratchDirectory dir;
};

TEST_F(SettingsManagerTest, FirstRunLeavesOnlySectorsZero) {
    EXPECT_EQ(RoundTrip(), "[__Dont_Touch_Me__]\r\nSectors=0\r\n");
}

TEST_F(SettingsManagerTest, RoundTripsKeepTheFile) {
    // An entry is split at its first two commas only: `a,b,c,d` keeps `c,d` as its third field,
    // while `a` gains two empty fields and is written as `a,,`. Files with bare LF line ends keep
    // them.
    const struct {
        const char* what;
        std::string before;
        std::string after;
    } cases[] = {
        {"two entries",
         "[__Dont_Touch_Me__]\r\nSectors=2\r\nSectors_1=a,b,c\r\nSectors_2=d,e,f\r\n[Mine]\r\nx="
         "1\r\n",
         "[__Dont_Touch_Me__]\r\nSectors=2\r\nSectors_1=a,b,c\r\nSectors_2=d,e,f\r\n[Mine]\r\nx="
         "1\r\n"},
        {"junk count", "[__Dont_Touch_Me__]\nSectors=junk\n", "[__Dont_Touch_Me__]\nSectors=0\n"},
        {"leftover entry untouched",
         "[__Dont_Touch_Me__]\nSectors=1\nSectors_1=a,b,c\nSectors_2=x,y,z\n",
         "[__Dont_Touch_Me__]\nSectors=1\nSectors_1=a,b,c\nSectors_2=x,y,z\n"},
        {"more commas kept in TYPE, fewer give empty fields, trailing spaces go",
         "[__Dont_Touch_Me__]\nSectors=3\nSectors_1=a,b,c,d\nSectors_2=a\nSectors_3=a,b,c  \n",
         "[__Dont_Touch_Me__]\nSectors=3\nSectors_1=a,b,c,d\nSectors_2=a,,\nSectors_3=a,b,c\n"},
        {"missing entry key", "[__Dont_Touch_Me__]\nSectors=1\n",
         "[__Dont_Touch_Me__]\nSectors=1\nSectors_1=---Unknown---,,\n"},
        {"field cut to 99",
         "[__Dont_Touch_Me__]\nSectors=1\nSectors_1=" + std::string(120, 'F') + ",i,t\n",
         "[__Dont_Touch_Me__]\nSectors=1\nSectors_1=" + std::string(99, 'F') + ",i,t\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(RoundTrip(c.before), c.after) << c.what;
}

// A run that changes nothing writes nothing: the file keeps its bytes, its identity and its time
// of last write, and no temporary file or journal comes and goes beside it. A run that changes a
// byte still saves.
TEST_F(SettingsManagerTest, ARunThatChangesNothingLeavesTheFileUntouched) {
    const std::string kept = "[__Dont_Touch_Me__]\r\nSectors=1\r\nSectors_1=a,b,c\r\n";
    WriteBytes(OwnFile(), kept);
    const auto aMinuteAgo = fs::last_write_time(OwnFile()) - std::chrono::minutes(1);
    // With the time set a minute back, even a quick rewrite of the same bytes would show as a
    // newer time.
    fs::last_write_time(OwnFile(), aMinuteAgo);
    // The identity shows a replacement by another file, which equal bytes and an equal time could
    // not.
    const auto identity = testing::IdentityOf(OwnFile());
    EXPECT_EQ(RoundTrip(), kept);
    EXPECT_EQ(fs::last_write_time(OwnFile()), aMinuteAgo);
    EXPECT_EQ(testing::IdentityOf(OwnFile()), identity);
    // The counterpart: `a,b` lacks its third field and is written back as `a,b,`, so this run has
    // a byte to change.
    EXPECT_EQ(RoundTrip("[__Dont_Touch_Me__]\r\nSectors=1\r\nSectors_1=a,b\r\n"),
              "[__Dont_Touch_Me__]\r\nSectors=1\r\nSectors_1=a,b,\r\n");
}

TEST_F(SettingsManagerTest, AFileInTheCurrentDirectoryIsNeitherReadNorWritten) {
    const std::string local = "[__Dont_Touch_Me__]\r\nSectors=1\r\nSectors_1=a,b,c\r\n";
    WriteBytes("morvane.INI", local);
    SettingsManager manager;
    manager.Open("morvane.INI");
    // The local file lists one sector, so an empty list shows that it was not the file loaded.
    EXPECT_TRUE(manager.SECTORS.empty());
    manager.Close();
    EXPECT_EQ(ReadBytes("morvane.INI"), local);
    EXPECT_EQ(ReadBytes(OwnFile()), "[__Dont_Touch_Me__]\r\nSectors=0\r\n");
}

TEST_F(SettingsManagerTest, FileNameIsCutAt259AndKeptAfterClose) {
    SettingsManager manager;
    manager.Open(std::string(300, 'n'));
    EXPECT_EQ(manager.FILENAME, std::string(259, 'n'));
    manager.Close();
    EXPECT_EQ(manager.FILENAME, std::string(259, 'n'));
}

TEST_F(SettingsManagerTest, ACountBeyondTheCapKeepsTheFileAsItIs) {
    WriteBytes(OwnFile(), "[__Dont_Touch_Me__]\nSectors=2147483647\n");
    SettingsManager manager;
    manager.Open("morvane.INI");
    // The count of 2147483647 is limited to kMaxSectors while loading, so a junk number cannot
    // make the list grow without bound.
    EXPECT_EQ(manager.SECTORS.size(), static_cast<std::size_t>(SettingsManager::kMaxSectors));
    manager.Close();
    // Neither the limited count nor `---Unknown---` entries are written here, unlike the missing
    // entry under a count of 1 in RoundTripsKeepTheFile.
    EXPECT_EQ(ReadBytes(OwnFile()), "[__Dont_Touch_Me__]\nSectors=2147483647\n");

    std::string full = "[__Dont_Touch_Me__]\r\nSectors=20000\r\n";
    for (int n = 1; n <= 20000; ++n) {
        full += "Sectors_" + std::to_string(n) + "=f" + std::to_string(n) + ",i,t\r\n";
    }
    full += "[Mine]\r\nx=1\r\n";
    // Entries past the cap are never loaded, yet they and the section after them must survive the
    // save.
    EXPECT_EQ(RoundTrip(full), full);

    // Loaded entries are written back as always (trailing spaces go); the rest stays as it is.
    const std::string holes =
        "[__Dont_Touch_Me__]\nSectors = 20000 entries\nSectors_2=a,b,c  \nSectors_10001=x,y,z  \n";
    // The count line keeps its spaces and the word after the number, and the missing Sectors_1 is
    // not filled in. Sectors_10001 lies past the cap, so its trailing spaces stay.
    EXPECT_EQ(RoundTrip(holes),
              "[__Dont_Touch_Me__]\nSectors = 20000 entries\nSectors_2=a,b,c\nSectors_10001=x,y,z  "
              "\n");
}

// As the Windows profile functions take a key given twice: the count too.
TEST_F(SettingsManagerTest, EntriesAndTheirCountComeFromTheFirstKeyOfTheirNameInAnyLetterCase) {
    SettingsManager manager;
    WriteBytes(OwnFile(),
               "[__DONT_TOUCH_ME__]\nsectors_2=d,e,f\nSECTORS=3\nSectors_1=a,b,c\nSectors_2=no\n"
               "Sectors_03=no\nSectorsX=no\nSectors=1\n[__Dont_Touch_Me__]\nSectors_3=no\n");
    manager.Open("morvane.INI");
    // An ASSERT, because the lines below index the list. The size is 3 from `SECTORS=3`; the later
    // `Sectors=1` is ignored.
    ASSERT_EQ(manager.SECTORS.size(), 3u);
    EXPECT_EQ(manager.SECTORS[0].FAMILY, "a");
    EXPECT_EQ(manager.SECTORS[1].FAMILY, "d");
    // The second section of the same name does hold a Sectors_3, but only the first section is
    // searched, so the entry counts as missing.
    EXPECT_EQ(manager.SECTORS[2].FAMILY, "---Unknown---") << "Sectors_03 is not Sectors_3";
}

}  // namespace
}  // namespace morvane
