// Every file operation of each way of saving failing, and a process killed at every one of them:
// once the next start has put things right, the file holds its old or its new bytes, and neither
// a temporary file nor a journal is left.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "profile/profile.h"
#include "support/fault_plan.h"
#include "support/save_scenarios.h"
#include "support/save_ways.h"
#include "support/scratch_directory.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
namespace fault = files::fault;
using fault::Operation;
using testing::ListDirectory;
using testing::ReadBytes;
using testing::SaveWay;
using testing::ScratchDirectory;
using testing::StateDirectoryListing;
using testing::WriteBytes;

// An IDE file big enough that its new copy takes several write operations and that it is read
// through a mapping of itself (on Linux), with the section that changes near its start so that a
// save in place rewrites most of it too, from bytes that the save overwrites in the mapping, and
// the replacement copies its unchanged bytes inside the kernel.
std::string OldIdeFile(int keys = 9000) {
    std::string text = "[Fieldbox]\r\nxpos=1\r\nypos=2\r\nwidth=3\r\nheight=4\r\n[Editor]\r\n";
    for (int i = 0; i < keys; ++i)
        text += "Key" + std::to_string(i) + "=C:\\CLARION5\\LIBSRC\\value\r\n";
    return text;
}

std::string NewIdeFile(const std::string& old) {
    return "[Fieldbox]\r\nxpos=-10\r\nypos=20\r\nwidth=300\r\nheight=400\r\n" +
           old.substr(old.find("[Editor]"));
}

constexpr ToolboxPosition kNewValues = testing::kSavedValues;

// What the next start does first.
void NextStart() {
    ToolboxPosition ignored;
    PositionStore::Read(ignored);
}

#ifdef _WIN32
constexpr int kFull = ERROR_DISK_FULL;
constexpr int kBroken = ERROR_CRC;
constexpr int kDenied = ERROR_ACCESS_DENIED;
#else
constexpr int kFull = ENOSPC;
constexpr int kBroken = EIO;
constexpr int kDenied = EACCES;
#endif
const SaveWay* const kWays[] = {&testing::kReplace, &testing::kInPlaceLinked,
                                &testing::kInPlaceBeside, &testing::kInPlaceFolderRefuses};

// The words that each failure is reported in, the same on every system.
std::string ErrorReason(int error) {
    if (error == kFull) return "the disk is full";
    if (error == kBroken) return "the disk could not be read or written";
    if (error == kDenied) return "access is denied";
    return "";
}

class WriteFaults : public ::testing::Test {
protected:
    void SetUp() override {
        fault::Reset();
#ifndef _WIN32
        setenv("XDG_STATE_HOME", (dir.path().parent_path() / "state").c_str(), 1);
#endif
    }
    void TearDown() override { fault::Reset(); }
    ScratchDirectory dir;
};

// The operations that each way runs, and what their failure does to the save: each one reported
// with its reason, the file as it was, nothing left behind.
struct Fault {
    Operation operation;
    int error;
};

std::vector<Fault> FailingOperations(const SaveWay& way) {
    std::vector<Fault> both = {{Operation::ReadPermissions, kBroken},
                               {Operation::OpenExisting, kDenied}};
    std::vector<Fault> own;
    if (&way == &testing::kReplace) {
        own = {{Operation::CreateTemporary, kFull}, {Operation::SetPermissions, kDenied},
               {Operation::Write, kFull},           {Operation::Flush, kBroken},
               {Operation::LinkTemporary, kBroken}, {Operation::Rename, kBroken}};
    } else {
        own = {{Operation::ReadOldBytes, kBroken}, {Operation::CreateJournal, kFull},
               {Operation::WriteJournal, kFull},   {Operation::FlushJournal, kBroken},
               {Operation::WriteInPlace, kFull},   {Operation::Truncate, kBroken},
               {Operation::FlushInPlace, kBroken}, {Operation::FlushDirectory, kBroken}};
    }
    both.insert(both.end(), own.begin(), own.end());
    return both;
}

TEST_F(WriteFaults, EachFailingOperationIsReportedAndLeavesTheFileAsItWas) {
    const std::string old = OldIdeFile();
    std::size_t injected = 0;
    for (const SaveWay* way : kWays) {
        testing::EnterFreshDirectory(dir, *way);
        WriteBytes("c5ee.ini", old);
        way->prepare("c5ee.ini");
        for (const Fault& f : FailingOperations(*way)) {
            WriteBytes("c5ee.ini", old);
            fault::Reset();
            testing::ArrangeSave(way->save);
            fault::FailNext(f.operation, f.error);
            const WriteResult result = PositionStore::Write(kNewValues);
            const auto name = std::string(way->name) + ", operation " +
                              std::to_string(static_cast<int>(f.operation));
            EXPECT_FALSE(result.ok) << name;
            EXPECT_EQ(result.reason, ErrorReason(f.error)) << name;
            EXPECT_EQ(ReadBytes("c5ee.ini"), old) << name;
            EXPECT_EQ(ListDirectory("."), way->listing) << name;
            EXPECT_EQ(StateDirectoryListing(), "") << name;
            ++injected;
        }
    }
    std::printf("[ figures  ] %zu failing file operations injected, each reported, nothing lost\n",
                injected);
}

// Failures that come too late to undo anything, or that only change the way the save takes.
TEST_F(WriteFaults, FailuresThatLoseNothingStillSaveTheWholeNewFile) {
    const struct {
        const SaveWay* way;
        Fault fault;
        bool journalLeftUntilNextStart;
    } cases[] = {
        // The replacement is in place and flushed before these.
        {&testing::kReplace, {Operation::Close, kBroken}, false},
        {&testing::kReplace, {Operation::FlushDirectory, kBroken}, false},
        // Attributes that a new file cannot be given: saved in place.
        {&testing::kReplace, {Operation::CopyAttributes, kDenied}, false},
        // A directory that refuses a new file while the file itself is writable: saved in place.
        {&testing::kReplace, {Operation::CreateTemporary, kDenied}, false},
        // The file holds its new bytes; the next start sees that and removes the journal.
        {&testing::kInPlaceLinked, {Operation::RemoveJournal, kBroken}, true},
        {&testing::kInPlaceBeside, {Operation::RemoveJournal, kBroken}, true},
        {&testing::kInPlaceFolderRefuses, {Operation::RemoveJournal, kBroken}, true},
    };
    const std::string old = OldIdeFile();
    for (const auto& c : cases) {
        testing::EnterFreshDirectory(dir, *c.way);
        WriteBytes("c5ee.ini", old);
        c.way->prepare("c5ee.ini");
        testing::ArrangeSave(c.way->save);
        fault::FailNext(c.fault.operation, c.fault.error);
        EXPECT_TRUE(PositionStore::Write(kNewValues)) << static_cast<int>(c.fault.operation);
        EXPECT_EQ(ReadBytes("c5ee.ini"), NewIdeFile(old));
        EXPECT_EQ(ListDirectory(".") != c.way->listing || StateDirectoryListing() != "",
                  c.journalLeftUntilNextStart);
        NextStart();
        EXPECT_EQ(ReadBytes("c5ee.ini"), NewIdeFile(old));
        EXPECT_EQ(ListDirectory("."), c.way->listing);
        EXPECT_EQ(StateDirectoryListing(), "");
    }
}

// Runs a save in a child process that kills itself at its `n`th file operation; true when the
// child died there, false when it finished before reaching it.
#ifdef _WIN32
bool KilledAt(int n, const char* save) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring child = (fs::path(self).parent_path() / L"morvane_save_child.exe").wstring();
    std::wstring command = L"\"" + child + L"\" " + std::to_wstring(n) + L" " +
                           std::wstring(save, save + std::strlen(save));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // Under load Wine now and then refuses a start for a moment: a few more tries before the
    // harness gives up.
    bool started = false;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
        if (attempt > 0) Sleep(200);
        started = CreateProcessW(child.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                 nullptr, &startup, &process) != 0;
    }
    if (!started) {
        ADD_FAILURE() << "the save process did not start: error " << GetLastError();
        return false;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code == static_cast<DWORD>(fault::kKilledExitCode);
}
#else
bool KilledAt(int n, const char* save) {
    const pid_t child = ::fork();
    if (child == 0) {
        fault::Reset();
        fault::KillAt(n);
        testing::ArrangeSave(save);
        std::string(save) == "own" ? testing::SaveOwnSettings() : testing::SaveIdeFile();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}
#endif

// Kills the saving process at every operation of the save in turn; after each kill the next start
// must leave the old or the new bytes and nothing else. Gives the number of kills survived.
int SurvivedKillPoints(const fs::path& file, const SaveWay& way, const std::string& old,
                       const std::string& expected, const char* save, void (*nextStart)()) {
    int survived = 0;
    for (int n = 1;; ++n) {
        WriteBytes(file, old);
        way.prepare(file);
        const bool killed = KilledAt(n, save);
        nextStart();
        const std::string after = ReadBytes(file);
        const std::string at = std::string(way.name) + ", killed at operation " + std::to_string(n);
        EXPECT_TRUE(after == old || after == expected) << "torn file: " << at;
        EXPECT_EQ(testing::Leftovers(file), "") << at;
        if (way.listing) {
            EXPECT_EQ(ListDirectory(file.parent_path()), way.listing) << at;
        }
        EXPECT_EQ(StateDirectoryListing(), "") << at;
        if (!killed) {
            EXPECT_EQ(after, expected) << "a save that ran to its end";
            return survived;
        }
        ++survived;
    }
}

TEST_F(WriteFaults, AKillAtAnyPointLeavesTheOldOrTheNewIdeFile) {
    const std::string old = OldIdeFile();
    for (const SaveWay* way : kWays) {
        testing::EnterFreshDirectory(dir, *way);
        const int survived = SurvivedKillPoints(fs::absolute("c5ee.ini"), *way, old,
                                                NewIdeFile(old), way->save, NextStart);
        EXPECT_GT(survived, 8) << way->name;
        std::printf("[ figures  ] c5ee.ini, %s: %d kill points survived\n", way->name, survived);
    }
    const std::string mapped = OldIdeFile(20000);
    testing::EnterFreshDirectory(dir, testing::kReplace);
    const int survived = SurvivedKillPoints(fs::absolute("c5ee.ini"), testing::kReplace, mapped,
                                            NewIdeFile(mapped), "ide", NextStart);
    EXPECT_GT(survived, 16);
    std::printf("[ figures  ] c5ee.ini of %zu KiB, copied by the kernel: %d kill points survived\n",
                mapped.size() >> 10, survived);
}

void NextStartOfOwnSettings() {
    profile::ReadString("__Dont_Touch_Me__", "Sectors", "", "morvane.INI");
}

TEST_F(WriteFaults, AKillAtAnyPointLeavesTheOldOrTheNewOwnSettings) {
    const fs::path own = dir.windowsDirectory() / "morvane.INI";
    const std::string old =
        "[Mine]\r\nk=v\r\n[__Dont_Touch_Me__]\r\nSectors=1\r\nSectors_1=a,b\r\n";
    const std::string expected =
        "[Mine]\r\nk=v\r\n[__Dont_Touch_Me__]\r\nSectors=1\r\nSectors_1=a,b,\r\n";
    // On Windows the Windows directory holds more than this file.
    const SaveWay ownFile{"replace", testing::PlainFile, nullptr};
    const int survived =
        SurvivedKillPoints(own, ownFile, old, expected, "own", NextStartOfOwnSettings);
    EXPECT_GT(survived, 4);
    std::printf("[ figures  ] morvane.INI: %d kill points survived\n", survived);
}

// Another path to the file that a start can take after a crash: the file's directory `home` itself,
// a second hard link in another directory, or (on Linux) an alias of the directory. Gives the
// directory to start in, or nothing when it cannot be made here.
struct Reach {
    const char* name;
    fs::path (*make)(const fs::path& home);
    bool mounted = false;
};
const Reach kReaches[] = {
    {"by its own name", [](const fs::path& home) { return home; }},
    {"by a second hard link in another directory",
     [](const fs::path& home) {
         const fs::path elsewhere = home.string() + "-elsewhere";
         fs::create_directory(elsewhere);
         fs::create_hard_link(home / "c5ee.ini", elsewhere / "c5ee.ini");
         return elsewhere;
     }},
#ifndef _WIN32
    {"through a symbolic link to its directory",
     [](const fs::path& home) {
         const fs::path alias = home.string() + "-alias";
         fs::create_directory_symlink(home, alias);
         return alias;
     }},
    {"through a bind mount of its directory",
     [](const fs::path& home) {
         const fs::path mounted = home.string() + "-bound";
         fs::create_directory(mounted);
         return ::mount(home.c_str(), mounted.c_str(), nullptr, MS_BIND, nullptr) == 0 ? mounted
                                                                                       : fs::path();
     },
     true},
#endif
};
const SaveWay* const kReachWays[] = {&testing::kInPlaceBeside, &testing::kInPlaceLinked,
                                     &testing::kInPlaceFolderRefuses};

// A save in place killed at every point, and the next start reaching the file by another path:
// the journal is found whatever the path, so the file ends with its old or its new bytes and no
// journal is left, and a save by that path is not kept out by the journal. (A second hard link
// sends the journal of every way to the state directory; a journal beside the file, where the
// state directory took none, is found through its own directory only.)
TEST_F(WriteFaults, AStartByAnyPathToTheFilePutsItRight) {
    const std::string old = OldIdeFile();
    const std::string fresh = NewIdeFile(old);
    int place = 0;
    int cases = 0;
    int tornInAll = 0;
    for (const SaveWay* way : kReachWays) {
        for (const Reach& reach : kReaches) {
            const fs::path home = dir.path() / ("home" + std::to_string(++place));
            fs::create_directory(home);
            WriteBytes(home / "c5ee.ini", old);
            const fs::path start = reach.make(home);
            if (start.empty()) {
                std::printf("[ skipped  ] %s: cannot be made here\n", reach.name);
                continue;
            }
            const std::string name = std::string(way->name) + ", reached " + reach.name;
            int torn = 0;
            bool killed = true;
            for (int n = 1; killed; ++n) {
                for (const bool saveNext : {false, true}) {
                    fs::current_path(home);
                    WriteBytes("c5ee.ini", old);
                    way->prepare("c5ee.ini");
                    killed = KilledAt(n, way->save);
                    const std::string left = ReadBytes("c5ee.ini");
                    torn += !saveNext && left != old && left != fresh;
                    fs::current_path(start);
                    const std::string at = name + ", killed at operation " + std::to_string(n);
                    if (saveNext) {
                        testing::ArrangeSave(way->save);
                        const WriteResult result = PositionStore::Write(kNewValues);
                        EXPECT_TRUE(result) << at << ": " << result.reason;
                        EXPECT_EQ(ReadBytes("c5ee.ini"), fresh) << at;
                    } else {
                        NextStart();
                        const std::string after = ReadBytes("c5ee.ini");
                        EXPECT_TRUE(after == old || after == fresh) << "torn file: " << at;
                    }
                    EXPECT_EQ(testing::Leftovers(home / "c5ee.ini"), "") << at;
                    EXPECT_EQ(StateDirectoryListing(), "") << at;
                }
            }
            fs::current_path(dir.path());
#ifndef _WIN32
            if (reach.mounted) ::umount(start.c_str());
#endif
            // Kills that left a torn file: each one was put right by the journal alone.
            EXPECT_GT(torn, 0) << name;
            tornInAll += torn;
            ++cases;
        }
    }
    std::printf(
        "[ figures  ] c5ee.ini in place, each way reached by each path after a kill (%d cases): "
        "%d torn files put right\n",
        cases, tornInAll);
}

#ifndef _WIN32
TEST_F(WriteFaults, AFullFileSystemIsReportedAndLeavesTheFileAsItWas) {
    fs::create_directory("small");
    if (::mount("tmpfs", "small", "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno)
                     << " (the fault seam covers a full disk)";
    }
    const std::string old = "[Fieldbox]\r\nxpos=1\r\n";
    WriteBytes("small/c5ee.ini", old);
    WriteBytes("small/filler", std::string(60 * 1024, 'x'));
    fs::current_path("small");
    const WriteResult result = PositionStore::Write(kNewValues);
    const std::string after = ReadBytes("c5ee.ini");
    const std::string left = ListDirectory(".");
    fs::current_path("..");
    ::umount("small");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, "the disk is full");
    EXPECT_EQ(after, old);
    EXPECT_EQ(left, "c5ee.ini filler");
}
#endif

}  // namespace
}  // namespace morvane
