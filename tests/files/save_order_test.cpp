// The order of a save's durable steps, read from the file calls that one save really makes
// (recorded with strace) and checked against the protocol's one expected order
// (durable_order.txt): a power cut, unlike a kill, loses what was not flushed.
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

// Names the recorded calls of one save by the steps of durable_order.txt. Where each folder is
// is told from the calls themselves: the journal's is the one it was created in.
class StepNamer {
public:
    explicit StepNamer(std::string dir) : dir_(std::move(dir)) {}

    // The step that one line of strace's record made, or "" for none of them.
    std::string operator()(std::string line) {
        line.erase(0, line.find_first_not_of("0123456789 "));  // the process id
        const std::string call = line.substr(0, line.find('('));
        const auto open = line.find('<');
        const std::string fdPath =
            open == std::string::npos ? "" : line.substr(open + 1, line.find('>', open) - open - 1);
        const auto quoted = line.find('"');
        const std::string named =
            quoted == std::string::npos
                ? ""
                : line.substr(quoted + 1, line.find('"', quoted + 1) - quoted - 1);
        const auto isJournal = [](const std::string& path) {
            return path.find("morvane-journal") != std::string::npos || path.ends_with(".journal");
        };
        const auto isTemporary = [&](const std::string& path) {
            return path.find("/#") != std::string::npos ||
                   (path.find(".morvane-") != std::string::npos && !isJournal(path));
        };
        const auto result = line.rfind("= ");
        const bool failed = result == std::string::npos || line.compare(result, 4, "= -1") == 0;
        if (call == "openat" && !failed) {
            if (line.find("O_TMPFILE") != std::string::npos) return "temporary created";
            if (line.find("O_CREAT") == std::string::npos) return "";
            if (isJournal(named)) {
                journalFolder_ = fs::path(named).parent_path().string();
                return "journal created";
            }
            return isTemporary(named) ? "temporary created" : "";
        }
        if (call == "pwrite64") {
            if (isJournal(fdPath)) return "journal written";
            if (isTemporary(fdPath)) return "temporary written";
            if (fdPath.ends_with("/c5ee.ini")) return "file written";
        }
        if (call == "fsync" || call == "fdatasync") {
            if (isJournal(fdPath)) return "journal flushed";
            if (isTemporary(fdPath)) return "temporary flushed";
            if (fdPath.ends_with("/c5ee.ini")) return "file flushed";
            if (fdPath == journalFolder_) return "journal's folder flushed";
            if (fdPath == dir_) return "folder flushed";
        }
        if (call == "ftruncate" && fdPath.ends_with("/c5ee.ini")) return "length set";
        if (call == "linkat" && !failed) {
            const auto end = line.rfind('"');
            const auto begin = line.rfind('"', end - 1);
            if (isTemporary(line.substr(begin + 1, end - begin - 1))) return "complete name";
        }
        if (call.starts_with("rename") && line.find("/c5ee.ini\")") != std::string::npos)
            return "renamed over the file";
        if (call.starts_with("unlink") && isJournal(named)) return "journal removed";
        return "";
    }

private:
    std::string dir_;
    std::string journalFolder_;
};

// The steps of one save in a process of its own, in the order they happened.
std::vector<std::string> RecordedSteps(const fs::path& log, const std::string& save = "ide") {
    // LeakSanitizer cannot run under ptrace: a sanitized child checks everything else.
    const std::string command =
        "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -y -o '" + log.string() +
        "' -e trace=openat,fsync,fdatasync,rename,renameat,renameat2,linkat,pwrite64,ftruncate,"
        "unlink,unlinkat " MORVANE_SAVE_CHILD " 0 " +
        save;
    EXPECT_EQ(std::system(command.c_str()), 0);
    StepNamer name(fs::current_path().string());
    std::vector<std::string> steps;
    std::ifstream recorded(log);
    for (std::string line; std::getline(recorded, line);) {
        if (const std::string step = name(line); !step.empty()) steps.push_back(step);
    }
    fs::remove(log);
    return steps;
}

// What is wrong with the order of `steps` against the line of durable_order.txt for `way`, as
// durable_order.awk finds it; "" for nothing.
std::string OrderProblems(const std::vector<std::string>& steps, const std::string& way,
                          const fs::path& scratch) {
    const fs::path recorded = scratch / "steps.txt";
    const fs::path problems = scratch / "problems.txt";
    {
        std::ofstream out(recorded);
        for (const std::string& step : steps) out << step << '\n';
    }
    const std::string command = "awk -v way='" + way +
                                "' -f " MORVANE_DURABLE_ORDER
                                "/durable_order.awk " MORVANE_DURABLE_ORDER "/durable_order.txt '" +
                                recorded.string() + "' > '" + problems.string() + "'";
    std::system(command.c_str());
    std::ifstream in(problems);
    const std::string found((std::istreambuf_iterator<char>(in)), {});
    fs::remove(recorded);
    fs::remove(problems);
    return found;
}

std::ptrdiff_t First(const std::vector<std::string>& steps, const std::string& step) {
    return std::find(steps.begin(), steps.end(), step) - steps.begin();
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

TEST_F(SaveOrder, AReplacementReachesTheDiskInTheProtocolsOrder) {
    const auto steps = RecordedSteps(log);
    EXPECT_EQ(OrderProblems(steps, "replacement", log.parent_path()), "") << Joined(steps);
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

// Each way of saving in place, whichever folder its journal goes to.
TEST_F(SaveOrder, AnUpdateInPlaceReachesTheDiskInTheProtocolsOrder) {
    for (const testing::SaveWay* way :
         {&testing::kInPlaceBeside, &testing::kInPlaceLinked, &testing::kInPlaceFolderRefuses}) {
        testing::EnterFreshDirectory(dir, *way);
        WriteBytes("c5ee.ini", "[Fieldbox]\r\nxpos=1\r\n[Other]\r\na=b\r\n");
        way->prepare("c5ee.ini");
        const auto steps = RecordedSteps(log, way->save);
        EXPECT_EQ(OrderProblems(steps, "in place", log.parent_path()), "")
            << way->name << ": " << Joined(steps);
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
TEST_F(SaveOrder, APutBackReachesTheDiskInTheProtocolsOrder) {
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
    EXPECT_EQ(OrderProblems(steps, "put back", log.parent_path()), "") << Joined(steps);
}

}  // namespace
}  // namespace morvane
