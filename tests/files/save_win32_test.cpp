// Windows saves on real files under the Win32 calls: a file held for a moment by another program,
// a hard link kept, the read-only attribute, the journal's name beside the file.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "support/save_scenarios.h"
#include "support/scratch_directory.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using testing::ListDirectory;
using testing::ReadBytes;
using testing::ScratchDirectory;
using testing::WriteBytes;

const std::string kOld =
    "[Fieldbox]\r\nxpos=1\r\nypos=2\r\nwidth=3\r\nheight=4\r\n[Other]\r\na=b\r\n";
const std::string kNew =
    "[Fieldbox]\r\nxpos=-10\r\nypos=20\r\nwidth=300\r\nheight=400\r\n[Other]\r\na=b\r\n";

// Another program holding c5ee.ini open without sharing deletion, for `milliseconds`.
class OtherProgram {
public:
    explicit OtherProgram(int milliseconds) {
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        const std::wstring child =
            (fs::path(self).parent_path() / L"morvane_save_child.exe").wstring();
        std::wstring command = L"\"" + child + L"\" hold " + std::to_wstring(milliseconds) + L" " +
                               fs::absolute("c5ee.ini").wstring();
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        started_ = CreateProcessW(child.c_str(), command.data(), nullptr, nullptr, FALSE, 0,
                                  nullptr, nullptr, &startup, &process_);
        for (int i = 0; started_ && i < 1000 && !fs::exists("c5ee.ini.held"); ++i) Sleep(10);
    }
    ~OtherProgram() {
        if (!started_) return;
        TerminateProcess(process_.hProcess, 0);
        WaitForSingleObject(process_.hProcess, INFINITE);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
        fs::remove("c5ee.ini.held");
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;
    bool holding() const { return started_ && fs::exists("c5ee.ini.held"); }

private:
    PROCESS_INFORMATION process_{};
    bool started_ = false;
};

class Win32Save : public ::testing::Test {
protected:
    ScratchDirectory dir;
};

TEST_F(Win32Save, AFileHeldForAMomentIsSavedAndOneHeldLongerIsReportedUnchanged) {
    const struct {
        int heldFor;
        bool saved;
    } cases[] = {{300, true}, {5000, false}};
    for (const auto& c : cases) {
        WriteBytes("c5ee.ini", kOld);
        WriteResult result;
        {
            OtherProgram other(c.heldFor);
            ASSERT_TRUE(other.holding());
            result = PositionStore::Write(testing::kSavedValues);
        }
        EXPECT_EQ(result.ok, c.saved) << c.heldFor << " ms: " << result.reason;
        if (c.saved) {
            EXPECT_EQ(ReadBytes("c5ee.ini"), kNew);
        } else {
            EXPECT_EQ(result.reason, "the file is in use by another program");
            EXPECT_EQ(ReadBytes("c5ee.ini"), kOld);
        }
        EXPECT_EQ(ListDirectory("."), "c5ee.ini");
    }
}

TEST_F(Win32Save, BothHardLinksSeeTheNewBytes) {
    WriteBytes("c5ee.ini", kOld);
    ASSERT_TRUE(CreateHardLinkW(L"backup.ini", L"c5ee.ini", nullptr));
    ASSERT_TRUE(PositionStore::Write(testing::kSavedValues));
    EXPECT_EQ(ReadBytes("c5ee.ini"), kNew);
    EXPECT_EQ(ReadBytes("backup.ini"), kNew);
    EXPECT_EQ(ListDirectory("."), "backup.ini c5ee.ini");
}

// A second hard link, and a state directory that takes no journal: the journal goes beside the
// file, unless something that is not Morvane's holds its name there; then the save is refused,
// naming it, and the file is unchanged.
TEST_F(Win32Save, AJournalBesideTheFileNeedsItsNameFree) {
    const std::string journal = ".c5ee.ini.morvane-journal";
    const struct {
        const char* name;
        void (*plant)(const std::string& journal);
    } cases[] = {
        {"a free name", [](const std::string&) {}},
        {"a folder", [](const std::string& journal) { fs::create_directory(journal); }},
        {"a file of two links",
         [](const std::string& journal) {
             WriteBytes(journal, "");
             fs::create_hard_link(journal, "journal-link");
         }},
    };
    for (const auto& c : cases) {
        fs::remove_all(journal);
        fs::remove_all("journal-link");
        WriteBytes("c5ee.ini", kOld);
        if (!fs::exists("backup.ini")) fs::create_hard_link("c5ee.ini", "backup.ini");
        c.plant(journal);
        files::fault::Reset();
        testing::ArrangeSave("ide-no-state-directory");
        const WriteResult result = PositionStore::Write(testing::kSavedValues);
        files::fault::Reset();
        if (&c == &cases[0]) {
            EXPECT_TRUE(result) << result.reason;
            EXPECT_EQ(ReadBytes("c5ee.ini"), kNew);
            EXPECT_FALSE(fs::exists(journal));
        } else {
            EXPECT_FALSE(result.ok) << c.name;
            EXPECT_TRUE(
                result.reason.starts_with("the name that its journal needs, ") &&
                result.reason.ends_with(journal + ", is taken by something that is not Morvane's"))
                << c.name << ": " << result.reason;
            EXPECT_EQ(ReadBytes("c5ee.ini"), kOld) << c.name;
        }
    }
}

TEST_F(Win32Save, TheFilesAttributesAreKept) {
    WriteBytes("c5ee.ini", kOld);
    ASSERT_TRUE(SetFileAttributesW(L"c5ee.ini", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    ASSERT_TRUE(PositionStore::Write(testing::kSavedValues));
    EXPECT_EQ(ReadBytes("c5ee.ini"), kNew);
    EXPECT_EQ(GetFileAttributesW(L"c5ee.ini") & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY),
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
}

}  // namespace
}  // namespace morvane
