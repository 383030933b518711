// What the next start makes of a save in place that was stopped, on every system: the journal
// that the save wrote, as it left it or damaged since, beside the file as the save left it or as
// another program wrote it since. Only a file that holds nothing but the save's old and new bytes
// is put right; a damaged journal goes only where the file is provably untouched by its save. And
// where the save puts that journal, by the one rule of both systems.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <thread>

#include "files/file_system.h"
#include "files/save_journal.h"
#include "profile/profile.h"
#include "support/fault_plan.h"
#include "support/save_scenarios.h"
#include "support/save_ways.h"
#include "support/scratch_directory.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
namespace fault = files::fault;
using testing::ReadBytes;
using testing::StateDirectoryListing;
using testing::WriteBytes;

const std::string kOld = "[Fieldbox]\r\nxpos=10\r\n[Other]\r\na=b\r\n";
const std::string kNew = "[Fieldbox]\r\nxpos=99\r\n[Other]\r\na=b\r\n";

WriteResult SaveXpos(const char* xpos) {
    const profile::KeyValue kv{"xpos", xpos};
    return profile::WriteStrings("Fieldbox", std::span(&kv, 1), ".\\c5ee.ini");
}

void NextStart() { profile::ReadString("Fieldbox", "xpos", "", ".\\c5ee.ini"); }

// The journal of a save in place, where it lay and what it held just before the save's first
// write to the file.
struct StoppedSave {
    fs::path journal;
    std::string bytes;
};

// The journal that the save of kOld to kNew in place leaves where it is stopped once the journal
// is whole: taken while the save runs, which then ends and removes it.
StoppedSave JournalOfTheSave() {
    WriteBytes("c5ee.ini", kOld);
    testing::kInPlaceLinked.prepare("c5ee.ini");
    StoppedSave stopped;
    fault::RunBefore(fault::Operation::WriteInPlace, [&] {
        const fs::path state = testing::FsPath(files::StateDirectory());
        for (const auto& entry : fs::directory_iterator(state)) stopped.journal = entry.path();
        stopped.bytes = ReadBytes(stopped.journal);
    });
    const WriteResult saved = SaveXpos("99");
    fault::Reset();
    EXPECT_TRUE(saved) << saved.reason;
    EXPECT_EQ(ReadBytes("c5ee.ini"), kNew);
    return stopped;
}

// The same journal as 0.5.0 wrote it: its format's number, and no new tail.
std::string AsWrittenBy050(const std::string& journal) {
    const files::DecodedJournal decoded = files::DecodeJournal(journal);
    EXPECT_EQ(decoded.state, files::JournalState::Complete);
    const std::size_t trailer = 17;
    const std::uint64_t newTail = decoded.journal.newLength - decoded.journal.offset;
    std::string body = journal.substr(0, journal.size() - trailer - newTail);
    body.replace(0, body.find('\n'), "morvane save journal 4");
    const std::string_view all(body);
    return body + files::SixteenHexDigits(files::DigestOf(std::span(&all, 1))) + "\n";
}

class InterruptedSave : public ::testing::Test {
protected:
    void SetUp() override {
        fault::Reset();
#ifndef _WIN32
        setenv("XDG_STATE_HOME", (dir.path().parent_path() / "state").c_str(), 1);
#endif
        testing::EnterFreshDirectory(dir, testing::kInPlaceLinked);
    }
    void TearDown() override { fault::Reset(); }
    testing::ScratchDirectory dir;
};

// The file as a crash of the save can leave it, and as another program, the IDE most likely, wrote
// it after the crash at the same size: only a file whose every byte is the save's old or new one is
// the save's to put right. A journal of 0.5.0, which holds no new tail, is still replayed.
TEST_F(InterruptedSave, TheNextStartPutsRightOnlyWhatTheSaveLeft) {
    const StoppedSave stopped = JournalOfTheSave();
    const struct {
        const char* name;
        std::string found;
        std::string after;
        bool of050;
    } cases[] = {
        {"the new bytes", kNew, kNew, false},
        {"the old bytes", kOld, kOld, false},
        {"torn: the first new byte over the old", "[Fieldbox]\r\nxpos=90\r\n[Other]\r\na=b\r\n",
         kOld, false},
        {"another program's value over the new one", "[Fieldbox]\r\nxpos=55\r\n[Other]\r\na=b\r\n",
         "[Fieldbox]\r\nxpos=55\r\n[Other]\r\na=b\r\n", false},
        {"another program's value over the old one", "[Fieldbox]\r\nxpos=15\r\n[Other]\r\na=b\r\n",
         "[Fieldbox]\r\nxpos=15\r\n[Other]\r\na=b\r\n", false},
        {"another program's line after the save's", "[Fieldbox]\r\nxpos=99\r\n[Other]\r\na=c\r\n",
         "[Fieldbox]\r\nxpos=99\r\n[Other]\r\na=c\r\n", false},
        {"the new bytes, by 0.5.0", kNew, kNew, true},
        {"the old bytes, by 0.5.0", kOld, kOld, true},
        {"torn, by 0.5.0", "[Fieldbox]\r\nxpos=90\r\n[Other]\r\na=b\r\n", kOld, true},
    };
    for (const auto& c : cases) {
        WriteBytes("c5ee.ini", c.found);
        WriteBytes(stopped.journal, c.of050 ? AsWrittenBy050(stopped.bytes) : stopped.bytes);
        NextStart();
        EXPECT_EQ(ReadBytes("c5ee.ini"), c.after) << c.name;
        EXPECT_EQ(ReadBytes("other.ini"), c.after) << c.name;
        EXPECT_EQ(StateDirectoryListing(), "") << c.name;
    }
}

// A journal that does not decode, with a byte changed, cut short or emptied: beside a file that
// changed after it, which its save may have torn, it is the only copy of the old bytes, and stays,
// and every save is refused naming it; beside a file last changed before it, which its save cannot
// have touched, it goes.
TEST_F(InterruptedSave, ADamagedJournalStaysUnlessTheFileIsProvablyUntouched) {
    const StoppedSave stopped = JournalOfTheSave();
    const std::string torn = "[Fieldbox]\r\nxpos=90\r\n[Other]\r\na=b\r\n";
    std::string flipped = stopped.bytes;
    flipped[flipped.size() / 2] ^= 0x20;
    const struct {
        const char* name;
        std::string journal;
    } damages[] = {
        {"a byte changed", flipped},
        {"cut short", stopped.bytes.substr(0, stopped.bytes.size() / 2)},
        {"its first line cut short", stopped.bytes.substr(0, 10)},
        {"emptied", ""},
    };
    for (const auto& damage : damages) {
        WriteBytes(stopped.journal, damage.journal);
        WriteBytes("c5ee.ini", torn);
        NextStart();
        EXPECT_EQ(ReadBytes("c5ee.ini"), torn) << damage.name;
        ASSERT_TRUE(fs::exists(stopped.journal)) << damage.name;
        const WriteResult refused = SaveXpos("7");
        EXPECT_FALSE(refused) << damage.name;
        EXPECT_NE(refused.reason.find(stopped.journal.string()), std::string::npos)
            << damage.name << ": " << refused.reason;
        EXPECT_NE(refused.reason.find("is damaged"), std::string::npos)
            << damage.name << ": " << refused.reason;
        EXPECT_EQ(ReadBytes("c5ee.ini"), torn) << damage.name;

        WriteBytes("c5ee.ini", kOld);
        WriteBytes(stopped.journal, damage.journal);
        fs::last_write_time(stopped.journal,
                            fs::file_time_type::clock::now() + std::chrono::hours(1));
        NextStart();
        EXPECT_EQ(ReadBytes("c5ee.ini"), kOld) << damage.name;
        EXPECT_EQ(StateDirectoryListing(), "") << damage.name;
        const WriteResult saved = SaveXpos("7");
        EXPECT_TRUE(saved) << damage.name << ": " << saved.reason;
        EXPECT_EQ(StateDirectoryListing(), "") << damage.name;
    }
}

// A read that meets a save in place stopped in the middle, its journal held and the file torn, waits
// for it a while and then gets the file as it was before that save, byte for byte.
TEST_F(InterruptedSave, AReadThatOutlastsARunningSaveGetsTheFileAsBeforeIt) {
    // Shorter: until the file is cut, its last bytes are the old ones after the new.
    const std::string old = "[Fieldbox]\r\nxpos=100000\r\n[Other]\r\na=b\r\n";
    WriteBytes("c5ee.ini", old);
    testing::kInPlaceLinked.prepare("c5ee.ini");
    std::string torn;
    std::string seen;
    fault::RunBefore(fault::Operation::Truncate, [&] {
        torn = ReadBytes("c5ee.ini");
        std::thread reader([&] {
            const files::FileRead read =
                files::ReadSettledFile(testing::NativeOf(fs::absolute("c5ee.ini")));
            seen = read.bytes.view();
        });
        reader.join();
    });
    const WriteResult saved = SaveXpos("1");
    fault::Reset();
    EXPECT_TRUE(saved) << saved.reason;
    EXPECT_NE(torn, old);
    EXPECT_EQ(seen, old);
    EXPECT_EQ(ReadBytes("c5ee.ini"), "[Fieldbox]\r\nxpos=1\r\n[Other]\r\na=b\r\n");
}

// Where a save puts its journal, found just before the file's first byte changes: beside a file of
// one link whose folder takes it, otherwise in the state directory, and beside the file again where
// the state directory takes none.
TEST_F(InterruptedSave, TheJournalLiesBesideAFileOfOneLinkElseInTheStateDirectory) {
    const struct {
        const testing::SaveWay* way;
        const char* place;
    } cases[] = {
        {&testing::kInPlaceLinked, "the state directory"},
        {&testing::kInPlaceBeside, "beside the file"},
#ifdef _WIN32
        {&testing::kInPlaceFolderRefuses, "beside the file"},
#else
        {&testing::kInPlaceFolderRefuses, "the state directory"},
#endif
    };
    for (const auto& c : cases) {
        testing::EnterFreshDirectory(dir, *c.way);
        WriteBytes("c5ee.ini", kOld);
        c.way->prepare("c5ee.ini");
        fault::Reset();
        testing::ArrangeSave(c.way->save);
        std::string place = "nowhere";
        fault::RunBefore(fault::Operation::WriteInPlace, [&] {
            if (fs::exists(".c5ee.ini.morvane-journal")) place = "beside the file";
            if (!StateDirectoryListing().empty()) place = "the state directory";
        });
        const WriteResult saved = SaveXpos("99");
        fault::Reset();
        EXPECT_TRUE(saved) << c.way->name << ": " << saved.reason;
        EXPECT_EQ(place, c.place) << c.way->name;
        EXPECT_EQ(ReadBytes("c5ee.ini"), kNew) << c.way->name;
        EXPECT_FALSE(fs::exists(".c5ee.ini.morvane-journal")) << c.way->name;
        EXPECT_EQ(StateDirectoryListing(), "") << c.way->name;
    }
}

}  // namespace
}  // namespace morvane
