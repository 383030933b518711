// Windows saves on real files under the Win32 calls: a file held for a moment or for good by
// another program, the read-only and hidden attributes, the journal's name beside the file; links
// and letter case kept; the volume a journal names.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "files/save_journal.h"
#include "profile/profile.h"
#include "support/fault_plan.h"
#include "support/leftover_cases.h"
#include "support/save_scenarios.h"
#include "support/save_ways.h"
#include "support/scratch_directory.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using testing::ListDirectory;
using testing::ReadBytes;
using testing::ScratchDirectory;
using testing::WriteBytes;

const std::string& kOld = testing::kOldToolbox;
const std::string& kNew = testing::kNewToolbox;

// Another program holding a file open for `milliseconds`: without sharing deletion ("hold"),
// without sharing anything ("hold-unshared"), or sharing everything ("hold-all").
class OtherProgram {
public:
    explicit OtherProgram(int milliseconds, const fs::path& file = "c5ee.ini",
                          const wchar_t* how = L"hold")
        : marker_(fs::absolute(file).wstring() + L".held") {
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        const std::wstring child =
            (fs::path(self).parent_path() / L"morvane_save_child.exe").wstring();
        std::wstring command = L"\"" + child + L"\" " + how + L" " + std::to_wstring(milliseconds) +
                               L" " + fs::absolute(file).wstring();
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        started_ = CreateProcessW(child.c_str(), command.data(), nullptr, nullptr, FALSE, 0,
                                  nullptr, nullptr, &startup, &process_);
        for (int i = 0; started_ && i < 1000 && !fs::exists(marker_); ++i) Sleep(10);
    }
    ~OtherProgram() {
        if (!started_) return;
        TerminateProcess(process_.hProcess, 0);
        WaitForSingleObject(process_.hProcess, INFINITE);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
        fs::remove(marker_);
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;
    bool holding() const { return started_ && fs::exists(marker_); }

private:
    fs::path marker_;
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

// The file's index on its volume, which a replacement changes and an update in place keeps.
std::uint64_t IndexOf(const fs::path& file) {
    const HANDLE handle = CreateFileW(file.wstring().c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    EXPECT_TRUE(GetFileInformationByHandle(handle, &info));
    CloseHandle(handle);
    return (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
}

// A program that holds the file sharing everything, as an editor may: no rename may replace a file
// that is open, so the save updates it in place, the same file. Where another program also wrote it
// between the refused rename and the update, the save reads it again and keeps what it wrote.
TEST_F(Win32Save, AFileHeldWithAllSharingIsUpdatedInPlaceAsItWasRead) {
    const std::string theirs = "[Fieldbox]\r\nxpos=7\r\n[Theirs]\r\nk=v\r\n";
    for (const bool writtenMeanwhile : {false, true}) {
        WriteBytes("c5ee.ini", kOld);
        const std::uint64_t index = IndexOf("c5ee.ini");
        OtherProgram other(60000, "c5ee.ini", L"hold-all");
        ASSERT_TRUE(other.holding());
        files::fault::Reset();
        if (writtenMeanwhile) {
            // The second opening of the file: the one after the replacement gave way.
            files::fault::RunBefore(files::fault::Operation::OpenExisting, [&] {
                files::fault::RunBefore(files::fault::Operation::OpenExisting,
                                        [&] { WriteBytes("c5ee.ini", theirs); });
            });
        }
        const profile::KeyValue kv{"xpos", "5"};
        const WriteResult result =
            profile::WriteStrings("Fieldbox", std::span(&kv, 1), ".\\c5ee.ini");
        files::fault::Reset();
        EXPECT_TRUE(result) << writtenMeanwhile << ": " << result.reason;
        EXPECT_EQ(ReadBytes("c5ee.ini"),
                  writtenMeanwhile ? "[Fieldbox]\r\nxpos=5\r\n[Theirs]\r\nk=v\r\n"
                                   : "[Fieldbox]\r\nxpos=5\r\nypos=2\r\nwidth=3\r\nheight=4"
                                     "\r\n[Other]\r\na=b\r\n")
            << writtenMeanwhile;
        EXPECT_EQ(IndexOf("c5ee.ini"), index) << writtenMeanwhile;
        EXPECT_EQ(ListDirectory("."), "c5ee.ini c5ee.ini.held") << writtenMeanwhile;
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

// Runs `command` in the Unix shell in the current directory and waits for it: Wine starts a Unix
// program as it does a Windows one, and only the Unix side makes the symbolic links that Wine
// follows (Wine's CreateSymbolicLinkW makes none). Wine neither waits for a Unix process nor
// gives its exit status, so the command says it is done with a file outside the directory.
void UnixShell(const std::string& command) {
    const fs::path done = fs::current_path().parent_path() / "unix-done";
    fs::remove(done);
    const std::string line = "/bin/sh -c \"" + command + "; touch ../unix-done\"";
    std::wstring wide(line.begin(), line.end());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &process));
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    for (int i = 0; i < 3000 && !fs::exists(done); ++i) Sleep(10);
    ASSERT_TRUE(fs::exists(done)) << command;
    fs::remove(done);
}

// What the symbolic link `name` in the current directory leads to, as the Unix side reads it;
// empty for anything but a link.
std::string LinkTarget(const std::string& name) {
    const fs::path answer = fs::current_path().parent_path() / "link-target";
    fs::remove(answer);
    UnixShell("readlink " + name + " > ../link-target");
    std::string target = ReadBytes(answer);
    if (!target.empty() && target.back() == '\n') target.pop_back();
    return target;
}

// A save through a link, or of a name in other letters than the disk's: the link stays a link to
// the same target, the file it leads to gets the new bytes, its name keeps its letters, and
// nothing is left beside either, whether the file is replaced or, with a second hard link,
// updated in place. A dangling link cannot be tested here: Wine does not see it at all.
TEST_F(Win32Save, ASaveThroughALinkOrOfANameInOtherLettersKeepsWhatIsOnTheDisk) {
    const struct {
        const char* name;
        const char* make;   // in the Unix shell
        const char* start;  // the directory to save from
        const char* link;   // the link that the save goes through, if any
        const char* file;   // the file that the save reaches
        const char* listing;
    } cases[] = {
        {"a relative link", "ln -s real.ini c5ee.ini", ".", "c5ee.ini", "real.ini",
         "c5ee.ini real.ini"},
        {"an absolute link", "ln -s $(pwd -P)/real.ini c5ee.ini", ".", "c5ee.ini", "real.ini",
         "c5ee.ini real.ini"},
        {"a link to a link", "ln -s real.ini middle.ini && ln -s middle.ini c5ee.ini", ".",
         "c5ee.ini", "real.ini", "c5ee.ini middle.ini real.ini"},
        {"a link to its folder",
         "mkdir folder && mv real.ini folder/c5ee.ini && ln -s folder linked", "linked", "linked",
         "folder/c5ee.ini", "folder linked"},
        {"a name in capitals", "mv real.ini C5EE.INI", ".", "", "C5EE.INI", "C5EE.INI"},
    };
    for (const bool inPlace : {false, true}) {
        for (const auto& c : cases) {
            const std::string at = std::string(c.name) + (inPlace ? ", in place" : ", replaced");
            const fs::path home = dir.path() / (std::to_string(&c - cases) + (inPlace ? "p" : "r"));
            fs::create_directory(home);
            fs::current_path(home);
            WriteBytes("real.ini", kOld);
            UnixShell(c.make);
            const fs::path file = home / c.file;
            ASSERT_EQ(ReadBytes(file), kOld) << at;
            if (inPlace)
                fs::create_hard_link(file, dir.path() / ("other" + home.filename().string()));
            const std::string target = *c.link ? LinkTarget(c.link) : "";
            // What a crash left beside the file that the name leads to is put right by a start
            // through that name, as a save through it would have left it there.
            const std::string leftover = "." + file.filename().string() + ".morvane-writing";
            WriteBytes(file.parent_path() / leftover, kNew);
            fs::current_path(c.start);
            ToolboxPosition read;
            EXPECT_TRUE(PositionStore::Read(read)) << at;
            EXPECT_EQ(testing::Leftovers(file), "") << at;
            const WriteResult result = PositionStore::Write(testing::kSavedValues);
            fs::current_path(home);
            EXPECT_TRUE(result) << at << ": " << result.reason;
            EXPECT_EQ(ReadBytes(file), kNew) << at;
            if (*c.link) {
                EXPECT_EQ(LinkTarget(c.link), target) << at;
            }
            EXPECT_EQ(ListDirectory(home), c.listing) << at;
            EXPECT_EQ(testing::Leftovers(file), "") << at;
            EXPECT_EQ(testing::StateDirectoryListing(), "") << at;
            // Once its target goes, a link is invisible to Wine, and the clean-up of the scratch
            // directory would never end on a directory that it cannot empty.
            UnixShell("rm -f c5ee.ini middle.ini linked");
            fs::current_path(dir.path());
        }
    }
}

// A leftover that another program holds is left alone by a start, whether the file is there or
// missing; another, not held, takes the missing file's place.
TEST_F(Win32Save, AStartLeavesALeftoverThatAnotherProgramHolds) {
    const std::string writing = ".c5ee.ini.morvane-writing";
    const std::string saved = ".c5ee.ini.morvane-saved";
    const std::string older = ".c5ee.ini.morvane-1704";
    const testing::LeftoverCase cases[] = {
        {"the file there, a leftover held",
         true,
         {{saved, 5}, {writing, 5}},
         writing,
         "",
         "",
         "c5ee.ini",
         kOld},
        {"a leftover held, another not",
         false,
         {{saved, 5}, {older, 50}},
         saved,
         saved,
         "",
         "c5ee.ini",
         kOld},
    };
    for (const auto& c : cases) {
        testing::CheckLeftoverCase(c, [&c](ToolboxPosition& read) {
            OtherProgram other(60000, c.held);
            ASSERT_TRUE(other.holding()) << c.name;
            PositionStore::Read(read);
            EXPECT_TRUE(fs::exists(c.held)) << c.name;
        });
    }
}

// A save in place stopped by a crash once it began to write: the journal it wrote (found where its
// way puts it) and the file torn, its new bytes half written over the old.
struct Interrupted {
    fs::path journal;
    std::string journalBytes;
    std::string torn;
};
Interrupted InterruptSaveInPlace(const testing::SaveWay& way) {
    WriteBytes("c5ee.ini", kOld);
    way.prepare("c5ee.ini");
    files::fault::Reset();
    testing::ArrangeSave(way.save);
    Interrupted found;
    files::fault::RunBefore(files::fault::Operation::WriteInPlace, [&] {
        const fs::path beside = ".c5ee.ini.morvane-journal";
        const fs::path state = testing::FsPath(files::StateDirectory());
        found.journal =
            fs::exists(beside) ? fs::absolute(beside) : fs::directory_iterator(state)->path();
        found.journalBytes = ReadBytes(found.journal);
    });
    EXPECT_TRUE(PositionStore::Write(testing::kSavedValues));
    files::fault::Reset();
    found.torn = kNew.substr(0, 30) + kOld.substr(30);
    WriteBytes("c5ee.ini", found.torn);
    WriteBytes(found.journal, found.journalBytes);
    return found;
}

// A journal is about the file of its volume and index: one of the same index on another volume
// is about another file, and the file it would overwrite keeps its bytes; the same journal of
// this volume puts the old bytes back.
TEST_F(Win32Save, AJournalOfTheSameIndexOnAnotherVolumeLeavesTheFileAlone) {
    for (const testing::SaveWay* way : {&testing::kInPlaceBeside, &testing::kInPlaceLinked}) {
        testing::EnterFreshDirectory(dir, *way);
        for (const std::uint64_t otherVolume : {0, 1}) {
            const std::string at = std::string(way->name) + (otherVolume ? ", another volume" : "");
            const Interrupted crash = InterruptSaveInPlace(*way);
            files::DecodedJournal decoded = files::DecodeJournal(crash.journalBytes);
            ASSERT_EQ(decoded.state, files::JournalState::Complete) << at;
            decoded.journal.volume ^= otherVolume;
            const files::JournalBytes encoded = files::EncodeJournal(decoded.journal);
            std::string bytes;
            for (const std::string_view piece : encoded.pieces()) bytes += piece;
            // Beside the file, where a start finds it by the file's name whatever its volume.
            const fs::path beside = fs::absolute(".c5ee.ini.morvane-journal");
            fs::remove(crash.journal);
            WriteBytes(beside, bytes);
            files::RecoverInterruptedSave(testing::NativeOf(fs::absolute("c5ee.ini")));
            EXPECT_EQ(ReadBytes("c5ee.ini"), otherVolume ? crash.torn : kOld) << at;
            EXPECT_FALSE(fs::exists(beside)) << at;
            EXPECT_EQ(testing::StateDirectoryListing(), "") << at;
        }
    }
}

// A start that cannot open the file, since another program holds it sharing nothing, keeps its
// journal for the next start, which puts the old bytes back. (Access denied cannot be had here:
// Wine run as root writes a read-only file and keeps no access control lists.)
TEST_F(Win32Save, AJournalStaysWhileItsFileIsHeldByAnotherProgram) {
    for (const testing::SaveWay* way : {&testing::kInPlaceBeside, &testing::kInPlaceLinked}) {
        testing::EnterFreshDirectory(dir, *way);
        const Interrupted crash = InterruptSaveInPlace(*way);
        const files::NativePath path = testing::NativeOf(fs::absolute("c5ee.ini"));
        {
            OtherProgram other(60000, "c5ee.ini", L"hold-unshared");
            ASSERT_TRUE(other.holding()) << way->name;
            files::RecoverInterruptedSave(path);
            EXPECT_TRUE(fs::exists(crash.journal)) << way->name;
        }
        EXPECT_EQ(ReadBytes("c5ee.ini"), crash.torn) << way->name;
        files::RecoverInterruptedSave(path);
        EXPECT_EQ(ReadBytes("c5ee.ini"), kOld) << way->name;
        EXPECT_FALSE(fs::exists(crash.journal)) << way->name;
    }
}

}  // namespace
}  // namespace morvane
