// A process that saves without end, killed at a random moment rather than at a fault point: once
// the next start has run, the file holds the one value set or the other, byte for byte, and no
// temporary file or journal is left beside it or in the state directory. MORVANE_RANDOM_KILLS sets
// the number of kills of each way and size (a few in the suite; 300 or more by hand).
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "support/file_identity.h"
#include "support/save_scenarios.h"
#include "support/save_ways.h"
#include "support/scratch_directory.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing::ListDirectory;
using testing::ReadBytes;
using testing::SaveWay;
using testing::ScratchDirectory;
using testing::StateDirectoryListing;
using testing::WriteBytes;

// c5ee.ini of about `size` bytes holding `values` first, so that a save in place rewrites it all.
std::string IdeText(const ToolboxPosition& values, std::size_t size) {
    std::string editor = "[Editor]\r\n";
    for (int i = 0; editor.size() < size; ++i) {
        editor += "Key" + std::to_string(i) + "=C:\\CLARION5\\LIBSRC\\value\r\n";
    }
    return "[Fieldbox]\r\nxpos=" + std::to_string(values.xpos) +
           "\r\nypos=" + std::to_string(values.ypos) + "\r\nwidth=" + std::to_string(values.width) +
           "\r\nheight=" + std::to_string(values.height) + "\r\n" + editor;
}

// The child that saves without end in the current directory, until it is killed.
class SavingProcess {
public:
    SavingProcess(const fs::path& started, const char* save) {
#ifdef _WIN32
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        const std::wstring child =
            (fs::path(self).parent_path() / L"morvane_save_child.exe").wstring();
        std::wstring command = L"\"" + child + L"\" loop \"" + started.wstring() + L"\" " +
                               std::wstring(save, save + std::strlen(save));
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        // Under load Wine now and then refuses a start for a moment: a few more tries.
        for (int attempt = 0; attempt < 5 && !running_; ++attempt) {
            if (attempt > 0) Sleep(200);
            running_ = CreateProcessW(child.c_str(), command.data(), nullptr, nullptr, FALSE, 0,
                                      nullptr, nullptr, &startup, &process_) != 0;
        }
#else
        const std::string path = started.string();
        char* argv[] = {const_cast<char*>(MORVANE_SAVE_CHILD), const_cast<char*>("loop"),
                        const_cast<char*>(path.c_str()), const_cast<char*>(save), nullptr};
        running_ = ::posix_spawn(&pid_, MORVANE_SAVE_CHILD, nullptr, nullptr, argv, environ) == 0;
#endif
    }
    ~SavingProcess() { Kill(); }
    SavingProcess(const SavingProcess&) = delete;
    SavingProcess& operator=(const SavingProcess&) = delete;

    bool running() const { return running_; }
    // Kills it at once, wherever it is, and waits until it is gone.
    void Kill() {
        if (!running_) return;
        running_ = false;
#ifdef _WIN32
        TerminateProcess(process_.hProcess, 9);
        WaitForSingleObject(process_.hProcess, INFINITE);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
#else
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
#endif
    }

private:
    bool running_ = false;
#ifdef _WIN32
    PROCESS_INFORMATION process_{};
#else
    pid_t pid_ = 0;
#endif
};

int KillsPerCase() {
    const char* given = std::getenv("MORVANE_RANDOM_KILLS");
    return given ? std::atoi(given) : 4;
}

class RandomKills : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef _WIN32
        setenv("XDG_STATE_HOME", (dir.path().parent_path() / "state").c_str(), 1);
#endif
    }
    ScratchDirectory dir;
};

TEST_F(RandomKills, AKillAtAnyMomentLeavesOneWholeValueSetAndNothingElse) {
    const int kills = KillsPerCase();
    std::mt19937 random(std::random_device{}());
    for (const SaveWay* way : {&testing::kReplace, &testing::kInPlaceLinked,
                               &testing::kInPlaceBeside, &testing::kInPlaceFolderRefuses}) {
        for (const std::size_t size : {std::size_t{4} << 10, std::size_t{20} << 20}) {
            testing::EnterFreshDirectory(dir, *way);
            const std::string first = IdeText(testing::kOtherValues, size);
            const std::string second = IdeText(testing::kSavedValues, size);
            WriteBytes("c5ee.ini", first);
            way->prepare("c5ee.ini");
            // A save in place keeps the file the file it is, whatever a kill leaves of it.
            const auto identity = testing::IdentityOf("c5ee.ini");
            const fs::path started = dir.path().parent_path() / "started";
            const std::string name =
                std::string(way->name) + ", " + std::to_string(size >> 10) + " KiB";
            int interrupted = 0, ofFirst = 0;
            for (int k = 0; k < kills; ++k) {
                fs::remove(started);
                const auto begun = Clock::now();
                SavingProcess saving(started, way->save);
                ASSERT_TRUE(saving.running());
                while (!fs::exists(started))
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                // About as long as the start and the first save took, and at most twice that: a
                // moment anywhere in the saves that follow.
                const auto took = Clock::now() - begun;
                std::uniform_int_distribution<long long> pick(0, 2 * took.count());
                std::this_thread::sleep_for(Clock::duration(pick(random)));
                saving.Kill();
                const std::string at = name + ", kill " + std::to_string(k + 1);
                interrupted += !testing::Leftovers(fs::absolute("c5ee.ini")).empty() ||
                               !StateDirectoryListing().empty();
                ToolboxPosition read;
                PositionStore::Read(read);
                const std::string after = ReadBytes("c5ee.ini");
                EXPECT_TRUE(after == first || after == second) << "torn file: " << at;
                EXPECT_TRUE(read == testing::kOtherValues || read == testing::kSavedValues) << at;
                ofFirst += after == first;
                if (way != &testing::kReplace) {
                    EXPECT_EQ(testing::IdentityOf("c5ee.ini"), identity) << at;
                }
                EXPECT_EQ(testing::Leftovers(fs::absolute("c5ee.ini")), "") << at;
                EXPECT_EQ(ListDirectory("."), way->listing) << at;
                EXPECT_EQ(StateDirectoryListing(), "") << at;
            }
            std::printf(
                "[ figures  ] %s: %d random kills, %d of them during a save (its files left for "
                "the next start); then %d held the first value set and %d the second\n",
                name.c_str(), kills, interrupted, ofFirst, kills - ofFirst);
        }
    }
}

}  // namespace
}  // namespace morvane
