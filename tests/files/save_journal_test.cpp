// The journal of a save in place beside its file, against other processes and at the next start:
// a live journal is left to its save, a malformed one is read without harm, a file torn by the
// save alone is put back, and a journal of another format blocks every save.
#include "files/save_journal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>

#include "files/file_system.h"
#include "profile/profile.h"
#include "support/fault_plan.h"
#include "support/journal_cases.h"
#include "support/save_scenarios.h"
#include "support/save_ways.h"
#include "support/scratch_directory.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
namespace fault = files::fault;
using fault::Operation;
using testing::Encoded;
using testing::kNew;
using testing::kOld;
using testing::ReadBytes;
using testing::WriteBytes;

using testing::JournalOfTheSave;

const std::string kJournal = ".c5ee.ini.morvane-journal";

// True when something of the name is there, a link whatever it leads to.
bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// What another program does to the file while a save runs: cuts it to `size`.
void CutTo(std::uintmax_t size) {
    std::error_code ec;
    fs::resize_file("c5ee.ini", size, ec);
    EXPECT_FALSE(ec) << "the file could not be cut: " << ec.message();
}

class SaveJournal : public ::testing::Test {
protected:
    void SetUp() override {
        fault::Reset();
#ifndef _WIN32
        setenv("XDG_STATE_HOME", (dir.path() / "state").c_str(), 1);
#endif
        WriteBytes("c5ee.ini", kOld);
        testing::kInPlaceBeside.prepare("c5ee.ini");
    }
    void TearDown() override { fault::Reset(); }

    static files::NativePath File() { return testing::NativeOf(fs::absolute("c5ee.ini")); }
    // A save in place behind a journal beside the file.
    static WriteResult Save(const char* xpos = "22") {
        testing::ArrangeSave(testing::kInPlaceBeside.save);
        const profile::KeyValue value{"xpos", xpos};
        return profile::WriteStrings("Fieldbox", std::span(&value, 1), File().utf8());
    }
    // What a read does first: puts right what an interrupted save left.
    static void Read() { profile::ReadString("Fieldbox", "xpos", "", File().utf8()); }

    testing::ScratchDirectory dir;
};

// Another process reading the file in the middle of the save, at each stage of the journal's
// life: its recovery must leave the live journal alone, neither replaying nor removing it.
TEST_F(SaveJournal, ALiveJournalIsLeftToItsSave) {
    for (const Operation during :
         {Operation::WriteJournal, Operation::FlushJournal, Operation::WriteInPlace}) {
        WriteBytes("c5ee.ini", kOld);
        bool journalKept = false;
        fault::RunBefore(during, [&] {
            Read();
            journalKept = Exists(kJournal);
        });
        EXPECT_TRUE(Save()) << static_cast<int>(during);
        EXPECT_TRUE(journalKept) << static_cast<int>(during);
        EXPECT_EQ(ReadBytes("c5ee.ini"), kNew);
        EXPECT_FALSE(Exists(kJournal));
    }
}

// Journals whose lengths and offset do not fit together, and one too large to read: a read goes
// on as for a file without a journal, and the file is left as it is.
TEST_F(SaveJournal, AMalformedJournalIsReadWithoutHarm) {
    const std::uint64_t size = kOld.size();
    const struct {
        const char* name;
        std::string journal;
    } cases[] = {
        {"an offset past the new end", testing::ForgedJournal(size + 4, size)},
        {"an offset past the old end", testing::ForgedJournal(size, size - 4)},
        {"a new length past the limit", testing::ForgedJournal(0, files::kMaxFileBytes + 1)},
    };
    for (const auto& c : cases) {
        WriteBytes("c5ee.ini", kOld);
        WriteBytes(kJournal, c.journal);
        Read();
        EXPECT_EQ(ReadBytes("c5ee.ini"), kOld) << c.name;
    }
    // Sparse: nothing is read of it, and it stays.
    WriteBytes(kJournal, testing::ForgedJournal());
    fs::resize_file(kJournal, files::kMaxJournalBytes + 1);
    Read();
    EXPECT_EQ(ReadBytes("c5ee.ini"), kOld);
    EXPECT_TRUE(Exists(kJournal));
}

// Another writer cuts a large file while it is compared with the new text and after the journal
// is written: the save writes nothing of what was cut, and the file ends as what was left of it,
// with the new value.
TEST_F(SaveJournal, AFileCutWhileItIsSavedIsSavedFromWhatRemains) {
    std::string big = kOld;
    for (int i = 0; i < 20000; ++i) big += "Key" + std::to_string(i) + "=some value\n";
    const std::size_t remains = big.size() / 2;
    std::string expected = big.substr(0, remains);
    expected.replace(expected.find("xpos=1"), 6, "xpos=22");
    for (const Operation cutBefore : {Operation::ReadOldBytes, Operation::FlushJournal}) {
        WriteBytes("c5ee.ini", big);
        fault::RunBefore(cutBefore, [&] { CutTo(remains); });
        const WriteResult result = Save();
        EXPECT_TRUE(result) << static_cast<int>(cutBefore) << ": " << result.reason;
        EXPECT_TRUE(ReadBytes("c5ee.ini") == expected) << static_cast<int>(cutBefore);
        EXPECT_FALSE(Exists(kJournal));
    }
}

// What the next start finds where a save in place was stopped: a file torn between the two states
// is put back; the new bytes are kept; a file written since then is left as it is.
TEST_F(SaveJournal, TheNextStartPutsBackOnlyAFileTornByTheSave) {
    // The first byte of the new tail written over the old one.
    std::string torn = kOld;
    torn[kOld.find("1\n")] = '2';
    const struct {
        const char* name;
        std::string found;
        std::string after;
    } cases[] = {
        {"torn", torn, kOld},
        {"the old bytes", kOld, kOld},
        {"the new bytes", kNew, kNew},
        {"rewritten with another head", "[Fieldbox]\nypos=3\n[Other]\na=b\n",
         "[Fieldbox]\nypos=3\n[Other]\na=b\n"},
        {"grown past both lengths", kNew + "[More]\nc=d\n", kNew + "[More]\nc=d\n"},
        {"cut short of both lengths", "[Fieldbox]\nxpos=", "[Fieldbox]\nxpos="},
    };
    for (const auto& c : cases) {
        WriteBytes("c5ee.ini", c.found);
        WriteBytes(kJournal, JournalOfTheSave());
        fs::permissions(kJournal, fs::perms::owner_read | fs::perms::owner_write);
        Read();
        EXPECT_EQ(ReadBytes("c5ee.ini"), c.after) << c.name;
        EXPECT_FALSE(Exists(kJournal)) << c.name;
    }
}

// A journal whose first line names another format, of an older or a newer Morvane, is that
// Morvane's to put right: every start keeps it and leaves the file as it is, the file still reads,
// and a save of either way is refused naming the journal, so that the torn bytes are not made
// permanent.
TEST_F(SaveJournal, AJournalOfAnotherFormatIsKeptAndBlocksEverySave) {
    std::string torn = kOld;
    torn[kOld.find("1\n")] = '2';
    const struct {
        const char* name;
        std::string journal;
    } cases[] = {
        {"older", "morvane save journal 3\n2049 1048577 16 30 31 18 14\n"},
        {"newer", "morvane save journal 6\n" + std::string(100, 'x')},
    };
    for (const testing::SaveWay* way : {&testing::kInPlaceBeside, &testing::kReplace}) {
        testing::EnterFreshDirectory(dir, *way);
        for (const auto& c : cases) {
            const std::string name = std::string(c.name) + ", " + way->name;
            WriteBytes("c5ee.ini", torn);
            way->prepare("c5ee.ini");
            WriteBytes(kJournal, c.journal);
            fs::permissions(kJournal, fs::perms::owner_read | fs::perms::owner_write);
            EXPECT_EQ(profile::ReadString("Fieldbox", "xpos", "", File().utf8()), "2") << name;
            EXPECT_TRUE(Exists(kJournal)) << name;
            const profile::KeyValue value{"xpos", "7"};
            testing::ArrangeSave(way->save);
            const WriteResult result =
                profile::WriteStrings("Fieldbox", std::span(&value, 1), File().utf8());
            EXPECT_FALSE(result) << name;
            EXPECT_NE(result.reason.find(fs::absolute(kJournal).string()), std::string::npos)
                << name << ": " << result.reason;
            EXPECT_NE(result.reason.find("start the Morvane that wrote it"), std::string::npos)
                << name << ": " << result.reason;
            EXPECT_EQ(ReadBytes("c5ee.ini"), torn) << name;
            EXPECT_EQ(ReadBytes(kJournal), c.journal) << name;
            fault::Reset();
            fs::remove(kJournal);
        }
    }
}

}  // namespace
}  // namespace morvane
