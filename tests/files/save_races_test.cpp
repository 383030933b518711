// Other starts while a save runs: one at each operation of each way of saving, and loops of reads
// against a loop of saves; none takes the file, its bytes or the save's own files away. Also a
// save in place whose new text is the old one cut short.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "files/file_system.h"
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

const SaveWay* const kWays[] = {&testing::kReplace, &testing::kInPlaceLinked,
                                &testing::kInPlaceBeside, &testing::kInPlaceFolderRefuses};

constexpr ToolboxPosition kFirst{1, 2, 3, 4};
constexpr ToolboxPosition kSecond = testing::kSavedValues;

// c5ee.ini holding `values`, with other sections after them that no save changes, about `size`
// bytes in all.
std::string IdeText(const ToolboxPosition& values, std::size_t size = 0) {
    std::string text = "[Fieldbox]\r\nxpos=" + std::to_string(values.xpos) +
                       "\r\nypos=" + std::to_string(values.ypos) +
                       "\r\nwidth=" + std::to_string(values.width) +
                       "\r\nheight=" + std::to_string(values.height) + "\r\n[Editor]\r\n";
    for (std::size_t i = 0; i < 200 + size / 16; ++i) {
        text += "Key" + std::to_string(i) + "=value\r\n";
    }
    return text;
}

bool OneOf(const ToolboxPosition& read) { return read == kFirst || read == kSecond; }

class SaveRaces : public ::testing::Test {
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

// Just before each operation of each way, another start runs: its recovery there and then, and a
// read begun at that moment that ends whenever it ends. The save still succeeds with its whole new
// file, the read gets the old or the new values, and nothing is left.
TEST_F(SaveRaces, AStartAtAnyOperationOfASaveTakesNothingAway) {
    int met = 0;
    for (const SaveWay* way : kWays) {
        testing::EnterFreshDirectory(dir, *way);
        const files::NativePath path = testing::NativeOf(fs::absolute("c5ee.ini"));
        for (int op = 0; op <= static_cast<int>(Operation::RemoveJournal); ++op) {
            WriteBytes("c5ee.ini", IdeText(kFirst));
            way->prepare("c5ee.ini");
            fault::Reset();
            testing::ArrangeSave(way->save);
            std::thread reader;
            ToolboxPosition read = kFirst;
            bool ran = false;
            fault::RunBefore(static_cast<Operation>(op), [&] {
                ran = true;
                files::RecoverInterruptedSave(path);
                reader = std::thread([&] { PositionStore::Read(read); });
            });
            const WriteResult result = PositionStore::Write(kSecond);
            if (reader.joinable()) reader.join();
            fault::Reset();
            const std::string at = std::string(way->name) + ", operation " + std::to_string(op);
            met += ran;
            EXPECT_TRUE(result) << at << ": " << result.reason;
            EXPECT_EQ(ReadBytes("c5ee.ini"), IdeText(kSecond)) << at;
            EXPECT_TRUE(OneOf(read)) << at;
            EXPECT_EQ(testing::Leftovers(fs::absolute("c5ee.ini")), "") << at;
            EXPECT_EQ(ListDirectory("."), way->listing) << at;
            EXPECT_EQ(StateDirectoryListing(), "") << at;
        }
    }
    EXPECT_GT(met, 20);
}

// The seconds that each way's loops run: a few in the suite, MORVANE_RACE_SECONDS by hand.
int RaceSeconds() {
    const char* given = std::getenv("MORVANE_RACE_SECONDS");
    return given ? std::atoi(given) : 2;
}

// One loop saves the two value sets in turn, by `way`, while two loops read the values, as other
// starts do: every save succeeds (on Windows, where no file is renamed over one that is open, by an
// update in place when a read holds the file), no read finds the file missing or values that no
// save wrote, and the file ends whole.
void RaceReadsAgainstSaves(const SaveWay& way, std::size_t size, int seconds) {
    const std::string at = std::string(way.name) + ", " + std::to_string(size) + " bytes";
    WriteBytes("c5ee.ini", IdeText(kFirst, size));
    way.prepare("c5ee.ini");
    std::atomic<bool> done = false;
    std::atomic<int> reads = 0, missing = 0, foreign = 0;
    const auto readLoop = [&] {
        while (!done) {
            ToolboxPosition read;
            if (!PositionStore::Read(read)) {
                ++missing;
            } else if (!OneOf(read)) {
                ++foreign;
            }
            ++reads;
#ifdef _WIN32
            // Windows never renames a file over one that is open, whatever its sharing: a
            // replacement waits for a moment between reads, as other starts leave it.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
#endif
        }
    };
    std::thread readers[] = {std::thread(readLoop), std::thread(readLoop)};
    int saves = 0, failed = 0;
    std::string failure;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        const WriteResult result = PositionStore::Write(saves % 2 ? kFirst : kSecond);
        if (!result) {
            ++failed;
            failure = result.reason;
        }
        ++saves;
    }
    done = true;
    for (std::thread& reader : readers) reader.join();
    const std::string after = ReadBytes("c5ee.ini");
    EXPECT_TRUE(after == IdeText(kFirst, size) || after == IdeText(kSecond, size)) << at;
    EXPECT_EQ(missing, 0) << at;
    EXPECT_EQ(foreign, 0) << at;
    EXPECT_EQ(failed, 0) << at << ": " << failure;
    EXPECT_GT(saves - failed, 1) << at;
    EXPECT_EQ(ListDirectory("."), way.listing) << at;
    EXPECT_EQ(StateDirectoryListing(), "") << at;
    std::printf(
        "[ figures  ] %s, %d s: %d saves (%d failed), %d reads: %d found no file, %d values "
        "neither old nor new\n",
        at.c_str(), seconds, saves, failed, reads.load(), missing.load(), foreign.load());
}

TEST_F(SaveRaces, ReadsAgainstALoopOfSavesSeeTheOldOrTheNewValues) {
    for (const SaveWay* way : {&testing::kReplace, &testing::kInPlaceLinked}) {
        testing::EnterFreshDirectory(dir, *way);
        RaceReadsAgainstSaves(*way, 0, RaceSeconds());
    }
}

// A save in place rewrites the file under a read that is under way: whatever the size, on either
// side of the sizes at which a read or a digest works otherwise (a page, the 256 KiB segment, the
// megabyte chunk), a read gets the old or the new values.
TEST_F(SaveRaces, ReadsAgainstSavesInPlaceOfEverySizeSeeTheOldOrTheNewValues) {
    testing::EnterFreshDirectory(dir, testing::kInPlaceLinked);
    for (const std::size_t size :
         {std::size_t{4000}, std::size_t{4200}, std::size_t{250} << 10, std::size_t{300000},
          std::size_t{3900000}, std::size_t{4200000}}) {
        RaceReadsAgainstSaves(testing::kInPlaceLinked, size, 1);
    }
}

// The new text is the old one cut short: the first changed byte lies at the new end, and the save
// in place must still cut the file there.
TEST_F(SaveRaces, ASaveInPlaceOfAShorterTextCutsTheFile) {
    const struct {
        const char* old;
        const char* value;
        const char* expected;
    } cases[] = {
        {"[Fieldbox]\r\nxpos=100", "10", "[Fieldbox]\r\nxpos=10"},
        {"[Fieldbox]\r\nxpos=5 ", "5", "[Fieldbox]\r\nxpos=5"},
        {"[Fieldbox]\r\nxpos=12\r\n", "1", "[Fieldbox]\r\nxpos=1\r\n"},
    };
    for (const SaveWay* way : kWays) {
        testing::EnterFreshDirectory(dir, *way);
        for (const auto& c : cases) {
            WriteBytes("c5ee.ini", c.old);
            way->prepare("c5ee.ini");
            testing::ArrangeSave(way->save);
            const profile::KeyValue kv{"xpos", c.value};
            const WriteResult result =
                profile::WriteStrings("Fieldbox", std::span(&kv, 1), ".\\c5ee.ini");
            fault::Reset();
            EXPECT_TRUE(result) << way->name << ": " << result.reason;
            EXPECT_EQ(ReadBytes("c5ee.ini"), c.expected) << way->name << ", " << c.old;
            EXPECT_EQ(ListDirectory("."), way->listing) << way->name;
        }
    }
}

}  // namespace
}  // namespace morvane
