// Windows' file virtualization: which files have a VirtualStore copy, and, under Windows, that the
// copy is the file read and saved when it exists or when the original refuses for lack of access.
#include "profile/virtual_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include "profile/profile.h"
#include "profile/profile_path.h"
#include "store/position_store.h"
#include "support/fault_plan.h"
#include "support/save_scenarios.h"
#include "support/scratch_directory.h"
#endif

namespace morvane::profile {
namespace {

namespace fs = std::filesystem;

// A copy's path is the store followed by the file's path without its drive, in the file's own
// spelling: letter case and slashes are kept, though the match against the folders ignores both.
// C:/Program Files/IDE/c5ee.ini thus gives the store plus /Program Files/IDE/c5ee.ini.
TEST(VirtualStoreCopy, OnlyFilesInTheSystemsFoldersAreRedirected) {
    const std::string store = "C:\\Users\\me\\AppData\\Local\\VirtualStore";
    // One root and the store end in a backslash and the other roots do not: neither form may
    // change the match or double a separator in the result.
    const VirtualizedFolders folders{
        {"C:\\Windows", "C:\\Program Files\\", "C:\\Program Files (x86)", "C:\\ProgramData"},
        store + "\\"};
    // An empty copy means that the file is not redirected. A folder matches by whole path
    // components, so C:\WindowsApps is not under C:\Windows, and a root itself has no copy.
    const struct {
        const char* file;
        std::string copy;
    } cases[] = {
        {"C:\\Program Files\\IDE\\BIN\\c5ee.ini", store + "\\Program Files\\IDE\\BIN\\c5ee.ini"},
        {"c:\\PROGRAM FILES (X86)\\IDE\\c5ee.ini", store + "\\PROGRAM FILES (X86)\\IDE\\c5ee.ini"},
        {"C:\\Windows\\morvane.INI", store + "\\Windows\\morvane.INI"},
        {"C:\\ProgramData\\IDE\\c5ee.ini", store + "\\ProgramData\\IDE\\c5ee.ini"},
        {"C:/Program Files/IDE/c5ee.ini", store + "/Program Files/IDE/c5ee.ini"},
        {"C:\\Program Files Extra\\c5ee.ini", ""},
        {"C:\\WindowsApps\\c5ee.ini", ""},
        {"C:\\Program Files", ""},
        {"C:\\Clarion5\\BIN\\c5ee.ini", ""},
        {"D:\\Program Files\\IDE\\c5ee.ini", ""},
        {"\\\\server\\share\\Program Files\\IDE\\c5ee.ini", ""},
        {"C:\\Users\\me\\AppData\\Local\\VirtualStore\\Windows\\morvane.INI", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VirtualStoreCopy(c.file, folders).utf8(), c.copy) << c.file;
    }
    EXPECT_TRUE(VirtualStoreCopy("C:\\Windows\\morvane.INI", {folders.roots, {}}).empty())
        << "no store, no copy";
    // A store that lies inside a virtualized folder: a file already in it has no copy of its own.
    const VirtualizedFolders inside{{"C:\\ProgramData"}, "C:\\ProgramData\\VirtualStore"};
    // Matching C:\ProgramData alone would give a copy of a copy, with VirtualStore\ProgramData
    // twice in its path.
    EXPECT_TRUE(
        VirtualStoreCopy("C:\\ProgramData\\VirtualStore\\ProgramData\\IDE\\c5ee.ini", inside)
            .empty());
    // The same root still redirects a file that lies outside the store.
    EXPECT_EQ(VirtualStoreCopy("C:\\ProgramData\\IDE\\c5ee.ini", inside).utf8(),
              "C:\\ProgramData\\VirtualStore\\ProgramData\\IDE\\c5ee.ini");
}

#ifdef _WIN32
namespace fault = files::fault;
using morvane::testing::ReadBytes;
using morvane::testing::WriteBytes;

// A variable that is not set gives length 0 and so an empty path.
fs::path EnvironmentPath(const wchar_t* name) {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = GetEnvironmentVariableW(name, buffer, MAX_PATH + 1);
    return std::wstring(buffer, length);
}

// Takes an absolute path with a drive letter. Dropping its first three characters, such as C:\,
// leaves a relative path; with the backslash kept, the / operator would discard the store's
// folders instead of appending to them.
fs::path CopyOf(const fs::path& file) {
    return EnvironmentPath(L"LOCALAPPDATA") / L"VirtualStore" / file.native().substr(3);
}

// The [Editor] section is there to show that a save carries over the lines it does not set.
const std::string kOriginal =
    "[Editor]\r\nFont=Courier\r\n[Fieldbox]\r\nxpos=1\r\nypos=2\r\nwidth=3\r\nheight=4\r\n";
// Holds the numbers of kSavedValues as text, so the two must change together.
const std::string kSaved =
    "[Editor]\r\nFont=Courier\r\n[Fieldbox]\r\nxpos=-10\r\nypos=20\r\nwidth=300\r\nheight=400\r\n";
constexpr ToolboxPosition kNewValues = testing::kSavedValues;

// The IDE's program folder under Program Files, holding its c5ee.ini, as the current directory.
class VirtualStoreFiles : public ::testing::Test {
protected:
    // The old current directory is noted before it changes. A copy left by an interrupted run must
    // go, as it would be read in place of the original.
    void SetUp() override {
        fault::Reset();
        previous_ = fs::current_path();
        fs::create_directories(ide_);
        WriteBytes(ide_ / "c5ee.ini", kOriginal);
        fs::current_path(ide_);
        fs::remove_all(CopyOf(ide_.parent_path()));
    }
    // The order matters: Windows does not remove a folder that is a process's current directory,
    // and a read-only file can refuse deletion.
    void TearDown() override {
        fault::Reset();
        fs::current_path(previous_);
        SetFileAttributesW((ide_ / "c5ee.ini").c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(ide_.parent_path());
        fs::remove_all(CopyOf(ide_.parent_path()));
    }

    const fs::path ide_ = EnvironmentPath(L"ProgramFiles") / L"Morvane test IDE" / L"BIN";
    // Initialized from ide_, which must therefore stay declared before it.
    const fs::path copy_ = CopyOf(ide_ / "c5ee.ini");

private:
    fs::path previous_;
};

// The two files hold different numbers, so 5, 6, 7, 8 can only come from the copy. The saved copy
// still has no [Editor] section: nothing is merged in from the original.
TEST_F(VirtualStoreFiles, AnExistingCopyIsTheOneReadAndSaved) {
    fs::create_directories(copy_.parent_path());
    WriteBytes(copy_, "[Fieldbox]\r\nxpos=5\r\nypos=6\r\nwidth=7\r\nheight=8\r\n");
    ToolboxPosition read;
    ASSERT_TRUE(PositionStore::Read(read));
    EXPECT_EQ(read, (ToolboxPosition{5, 6, 7, 8}));
    ASSERT_TRUE(PositionStore::Write(kNewValues));
    EXPECT_EQ(ReadBytes(copy_), "[Fieldbox]\r\nxpos=-10\r\nypos=20\r\nwidth=300\r\nheight=400\r\n");
    EXPECT_EQ(ReadBytes(ide_ / "c5ee.ini"), kOriginal);
}

TEST_F(VirtualStoreFiles, WithoutACopyTheOriginalIsReadAndSaved) {
    ToolboxPosition read;
    ASSERT_TRUE(PositionStore::Read(read));
    EXPECT_EQ(read, (ToolboxPosition{1, 2, 3, 4}));
    ASSERT_TRUE(PositionStore::Write(kNewValues));
    EXPECT_EQ(ReadBytes(ide_ / "c5ee.ini"), kSaved);
    // A save that the original accepts must not leave a copy behind, since later reads would
    // prefer it.
    EXPECT_FALSE(fs::exists(copy_));
}

// Wine grants every access to its files, so the refusal is the one Windows gives a standard user
// who may not write the file itself (a folder that only refuses new files is saved in place).
TEST_F(VirtualStoreFiles, AnOriginalRefusedForLackOfAccessIsSavedAsANewCopy) {
    fault::FailNext(fault::Operation::OpenExisting, ERROR_ACCESS_DENIED);
    ASSERT_TRUE(PositionStore::Write(kNewValues));
    EXPECT_EQ(ReadBytes(copy_), kSaved) << "the copy starts from the original's lines";
    EXPECT_EQ(ReadBytes(ide_ / "c5ee.ini"), kOriginal);
    // The original still holds 1, 2, 3, 4, so reading the new values shows that the copy just made
    // is now the file in use.
    ToolboxPosition read;
    ASSERT_TRUE(PositionStore::Read(read));
    EXPECT_EQ(read, kNewValues);
}

TEST_F(VirtualStoreFiles, ACopyThatCannotBeWrittenEitherIsNamedInTheReason) {
    fault::FailNext(fault::Operation::CreateTemporary, ERROR_ACCESS_DENIED);
    fs::create_directories(copy_.parent_path());
    // A folder under the copy's own name keeps a file from being written there.
    fs::create_directory(copy_);
    const WriteResult written = PositionStore::Write(kNewValues);
    EXPECT_FALSE(written.ok);
    // The reason has to name the file that was refused last, which is not the one the IDE's folder
    // holds.
    EXPECT_NE(written.reason.find(DisplayName(testing::NativeOf(copy_))), std::string::npos)
        << written.reason;
    EXPECT_EQ(ReadBytes(ide_ / "c5ee.ini"), kOriginal);
}

// Windows reports opening a read-only file for writing with the same ERROR_ACCESS_DENIED as a
// missing right, so the error code alone cannot decide whether to redirect.
TEST_F(VirtualStoreFiles, AReadOnlyOriginalIsNotRedirected) {
    SetFileAttributesW((ide_ / "c5ee.ini").c_str(), FILE_ATTRIBUTE_READONLY);
    const WriteResult written = PositionStore::Write(kNewValues);
    EXPECT_EQ(written.reason, "the file is read-only");
    EXPECT_FALSE(fs::exists(copy_));
    EXPECT_EQ(ReadBytes(ide_ / "c5ee.ini"), kOriginal);
}

// Here the file is given by its bare name and found in the Windows directory that the scratch
// directory provides, not in the current one.
TEST_F(VirtualStoreFiles, TheOwnSettingsFilesCopyIsUsedTheSameWay) {
    testing::ScratchDirectory scratch;
    const fs::path original = scratch.windowsDirectory() / "morvane.INI";
    const fs::path copy = CopyOf(original);
    WriteBytes(original, "[__Dont_Touch_Me__]\r\nSectors=0\r\n");
    fs::create_directories(copy.parent_path());
    WriteBytes(copy, "[__Dont_Touch_Me__]\r\nSectors=1\r\nSectors_1=a,b,c\r\n");
    // Only the copy has Sectors_1, so reading the original would give the default "-".
    EXPECT_EQ(ReadString("__Dont_Touch_Me__", "Sectors_1", "-", "morvane.INI"), "a,b,c");
    const KeyValue sectors{"Sectors", "2"};
    const WriteResult written =
        WriteStrings("__Dont_Touch_Me__", std::span(&sectors, 1), "morvane.INI");
    EXPECT_TRUE(written.ok) << written.reason;
    EXPECT_EQ(ReadBytes(copy), "[__Dont_Touch_Me__]\r\nSectors=2\r\nSectors_1=a,b,c\r\n");
    EXPECT_EQ(ReadBytes(original), "[__Dont_Touch_Me__]\r\nSectors=0\r\n");
    // TearDown removes only the copies of the IDE's folder, so this one is removed here; the
    // checks above are EXPECTs, which do not end the test when they fail.
    fs::remove(copy);
}
#endif

}  // namespace
}  // namespace morvane::profile
