// The order of a save's durable steps, read from the file calls that one save really makes
// (recorded with strace): a power cut, unlike a kill, loses what was not flushed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "support/save_ways.h"
#include "support/scratch_directory.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDirectory;
using testing::WriteBytes;

// What one recorded call did, in this test's words: "flush temporary", "rename", "flush
// directory", "flush journal", "write file", "flush file", "remove journal", or "" for the rest.
std::string Step(std::string line, const std::string& dir) {
    line.erase(0, line.find_first_not_of("0123456789 "));  // the process id
    const std::string call = line.substr(0, line.find('('));
    const auto open = line.find('<');
    const std::string fdPath =
        open == std::string::npos ? "" : line.substr(open + 1, line.find('>', open) - open - 1);
    const bool journal = line.find("morvane-journal") != std::string::npos ||
                         line.find(".journal") != std::string::npos;
    const bool temporary = fdPath.find("/#") != std::string::npos ||
                           (fdPath.find(".morvane-") != std::string::npos && !journal);
    if (call == "fsync" || call == "fdatasync") {
        if (journal) return "flush journal";
        if (temporary) return "flush temporary";
        if (fdPath.ends_with("/c5ee.ini")) return "flush file";
        if (fdPath == dir) return "flush directory";
        if (fdPath.ends_with("/morvane")) return "flush state directory";
    }
    if (call.starts_with("rename") && line.find("c5ee.ini\")") != std::string::npos)
        return "rename";
    if (call == "pwrite64" && fdPath.ends_with("/c5ee.ini")) return "write file";
    if (call.starts_with("unlink") && journal) return "remove journal";
    return "";
}

// The steps of one save in a process of its own, in the order they happened.
std::vector<std::string> RecordedSteps(const fs::path& log, const std::string& save = "ide") {
    const std::string dir = fs::current_path().string();
    // LeakSanitizer cannot run under ptrace: a sanitized child checks everything else.
    const std::string command =
        "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -y -o '" + log.string() +
        "' -e trace=openat,fsync,fdatasync,rename,renameat,renameat2,linkat,pwrite64,ftruncate,"
        "unlink,unlinkat " MORVANE_SAVE_CHILD " 0 " +
        save;
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::vector<std::string> steps;
    std::ifstream recorded(log);
    for (std::string line; std::getline(recorded, line);) {
        if (const std::string step = Step(line, dir); !step.empty()) steps.push_back(step);
    }
    fs::remove(log);
    return steps;
}

std::ptrdiff_t First(const std::vector<std::string>& steps, const std::string& step) {
    return std::find(steps.begin(), steps.end(), step) - steps.begin();
}

std::ptrdiff_t Last(const std::vector<std::string>& steps, const std::string& step) {
    const auto found = std::find(steps.rbegin(), steps.rend(), step);
    return found == steps.rend() ? -1 : steps.rend() - found - 1;
}

std::string Joined(const std::vector<std::string>& steps) {
    std::string all;
    for (const std::string& s : steps) all += s + "; ";
    return all;
}

class SaveOrder : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("strace -qq -o /dev/null true") != 0) GTEST_SKIP() << "no strace here";
        setenv("XDG_STATE_HOME", (dir.path().parent_path() / "state").c_str(), 1);
        WriteBytes("c5ee.ini", "[Fieldbox]\r\nxpos=1\r\n[Other]\r\na=b\r\n");
    }
    ScratchDirectory dir;
    // Outside the directory of the save, which may take no new file.
    const fs::path log = dir.path().parent_path() / "strace.log";
};

TEST_F(SaveOrder, AReplacementIsFlushedBeforeItsRenameAndTheDirectoryAfterIt) {
    const auto steps = RecordedSteps(log);
    const auto rename = First(steps, "rename");
    ASSERT_LT(rename, std::ssize(steps)) << Joined(steps);
    EXPECT_LT(First(steps, "flush temporary"), rename) << Joined(steps);
    EXPECT_GT(Last(steps, "flush directory"), rename) << Joined(steps);
}

// A run that is cancelled reads c5ee.ini and morvane.INI and writes the bookkeeping back, and lists
// no directory on the way: what a crash may have left is looked up by name. Also with leftovers
// and journals there to be found. (A first run, whose morvane.INI is missing, lists its folder for
// the name in other letters.)
TEST_F(SaveOrder, ACancelledRunListsNoDirectory) {
    WriteBytes(dir.windowsDirectory() / "morvane.INI", "[__Dont_Touch_Me__]\r\nSectors=0\r\n");
    for (const bool leftovers : {false, true}) {
        if (leftovers) {
            WriteBytes(".c5ee.ini.morvane-saved", "left");
            WriteBytes(".c5ee.ini.morvane-journal", "");
        }
        const std::string command = "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o '" +
                                    log.string() +
                                    "' -e trace=getdents64 " MORVANE_SAVE_CHILD " 0 cancelled";
        EXPECT_EQ(std::system(command.c_str()), 0);
        std::ifstream recorded(log);
        const std::string calls((std::istreambuf_iterator<char>(recorded)), {});
        EXPECT_EQ(calls, "") << leftovers;
        EXPECT_EQ(testing::ListDirectory("."), "c5ee.ini") << leftovers;
        fs::remove(log);
    }
}

TEST_F(SaveOrder, AnUpdateInPlaceFlushesItsJournalBeforeTheFileAndTheFileBeforeTheJournalGoes) {
    for (const testing::SaveWay* way :
         {&testing::kInPlaceBeside, &testing::kInPlaceLinked, &testing::kInPlaceStateDirectory}) {
        testing::EnterFreshDirectory(dir, *way);
        WriteBytes("c5ee.ini", "[Fieldbox]\r\nxpos=1\r\n[Other]\r\na=b\r\n");
        way->prepare("c5ee.ini");
        const auto steps = RecordedSteps(log, way->save);
        const auto write = First(steps, "write file");
        const auto removed = First(steps, "remove journal");
        ASSERT_LT(removed, std::ssize(steps)) << way->name << ": " << Joined(steps);
        EXPECT_LT(First(steps, "flush journal"), write) << way->name << ": " << Joined(steps);
        const std::string journalDirectory =
            way == &testing::kInPlaceBeside ? "flush directory" : "flush state directory";
        EXPECT_LT(First(steps, journalDirectory), write) << way->name << ": " << Joined(steps);
        EXPECT_LT(Last(steps, "write file"), Last(steps, "flush file")) << Joined(steps);
        EXPECT_LT(Last(steps, "flush file"), removed) << way->name << ": " << Joined(steps);
    }
}

// The first save in place where the state directory and its parent do not exist yet: each
// directory that the save makes is flushed into its parent before the file's first byte changes,
// or a power cut could take the journal's directory, and the journal with it.
TEST_F(SaveOrder, EachDirectoryThatASaveMakesIsFlushedIntoItsParentBeforeTheFileChanges) {
    const fs::path base = dir.path().parent_path() / "fresh" / "state";
    setenv("XDG_STATE_HOME", base.c_str(), 1);
    testing::EnterFreshDirectory(dir, testing::kInPlaceLinked);
    WriteBytes("c5ee.ini", "[Fieldbox]\r\nxpos=1\r\n[Other]\r\na=b\r\n");
    testing::kInPlaceLinked.prepare("c5ee.ini");
    const std::string command =
        "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -y -o '" + log.string() +
        "' -e trace=mkdir,mkdirat,fsync,fdatasync,pwrite64 " MORVANE_SAVE_CHILD " 0 ide";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // "make <dir>", "flush <dir>" and "write file", in the order they happened.
    std::vector<std::string> steps;
    std::ifstream recorded(log);
    for (std::string line; std::getline(recorded, line);) {
        line.erase(0, line.find_first_not_of("0123456789 "));
        const auto quoted = line.find('"');
        const auto open = line.find('<');
        if (line.starts_with("mkdir") && quoted != std::string::npos &&
            line.find("= 0") != std::string::npos) {
            steps.push_back("make " +
                            line.substr(quoted + 1, line.find('"', quoted + 1) - quoted - 1));
        } else if ((line.starts_with("fsync(") || line.starts_with("fdatasync(")) &&
                   open != std::string::npos) {
            steps.push_back("flush " + line.substr(open + 1, line.find('>', open) - open - 1));
        } else if (line.starts_with("pwrite64(") && line.find("/c5ee.ini>") != std::string::npos) {
            steps.push_back("write file");
        }
    }
    fs::remove(log);
    const auto write = First(steps, "write file");
    ASSERT_LT(write, std::ssize(steps)) << Joined(steps);
    const std::vector<fs::path> made = {base.parent_path(), base, base / "morvane"};
    for (const fs::path& directory : made) {
        const auto madeAt = First(steps, "make " + directory.string());
        ASSERT_LT(madeAt, write) << directory << ": " << Joined(steps);
        const auto flushed = std::find(steps.begin() + madeAt, steps.end(),
                                       "flush " + directory.parent_path().string()) -
                             steps.begin();
        EXPECT_LT(flushed, write) << directory << ": " << Joined(steps);
    }
}

// A save in place killed once it has begun to overwrite the file, and a start after it: the start
// writes the old bytes back and flushes them before it removes the journal, or a power cut then
// would leave a torn file and no way back.
TEST_F(SaveOrder, RecoveryFlushesThePutBackBeforeTheJournalGoes) {
    testing::EnterFreshDirectory(dir, testing::kInPlaceLinked);
    const std::string old = "[Fieldbox]\r\nxpos=1\r\n[Other]\r\na=b\r\n";
    bool torn = false;
    for (int n = 1; n <= 40 && !torn; ++n) {
        // The start after a kill that left the file as it was, before it is written again.
        files::RecoverInterruptedSave(testing::NativeOf(fs::absolute("c5ee.ini")));
        WriteBytes("c5ee.ini", old);
        testing::kInPlaceLinked.prepare("c5ee.ini");
        const std::string kill = MORVANE_SAVE_CHILD " " + std::to_string(n) + " ide";
        std::system(kill.c_str());
        torn = !testing::StateDirectoryListing().empty() && testing::ReadBytes("c5ee.ini") != old;
    }
    ASSERT_TRUE(torn) << "no kill point left the file torn";
    // The next save starts by putting the torn file right.
    const auto steps = RecordedSteps(log);
    const auto removed = First(steps, "remove journal");
    ASSERT_LT(removed, std::ssize(steps)) << Joined(steps);
    const auto putBack = std::find(steps.rend() - removed, steps.rend(), "write file");
    ASSERT_NE(putBack, steps.rend()) << Joined(steps);
    const auto written = steps.rend() - putBack - 1;
    const auto flushed =
        std::find(steps.begin() + written, steps.end(), "flush file") - steps.begin();
    EXPECT_LT(flushed, removed) << Joined(steps);
}

}  // namespace
}  // namespace morvane
