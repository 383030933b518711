// A save is made from what its read found: a file that another program creates, replaces, rewrites
// or removes between that read and the save is read again, never overwritten from the stale text.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "profile/profile.h"
#include "support/fault_plan.h"
#include "support/save_ways.h"
#include "support/scratch_directory.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
namespace fault = files::fault;
using testing::ListDirectory;
using testing::ReadBytes;
using testing::ScratchDirectory;
using testing::WriteBytes;

const std::string kRead = "[Fieldbox]\r\nxpos=1\r\n[Old]\r\nstale=1\r\n";
const std::string kTheirs = "[Fieldbox]\r\nxpos=2\r\n[Theirs]\r\nkey=value\r\n";
const std::string kTheirsSaved = "[Fieldbox]\r\nxpos=5\r\n[Theirs]\r\nkey=value\r\n";
// As long as kRead, so that only the file's times can tell the two apart.
const std::string kSameSize = "[Fieldbox]\r\nxpos=1\r\n[New]\r\nfresh=2\r\n";

void ReplaceByRename(const std::string& bytes) {
    WriteBytes("theirs.tmp", bytes);
    fs::rename("theirs.tmp", "c5ee.ini");
}

// Rewrites the file at its size and sets its modification time back, as `rsync -t --inplace` does.
void RewriteKeepingTheTime(const std::string& bytes) {
#ifdef _WIN32
    // std::filesystem sets the time here to the second only; the file's own call keeps all of it.
    const HANDLE file =
        CreateFileW(L"c5ee.ini", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME written{};
    DWORD done = 0;
    EXPECT_TRUE(GetFileTime(file, nullptr, nullptr, &written) &&
                WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) &&
                SetFileTime(file, nullptr, nullptr, &written));
    CloseHandle(file);
#else
    const auto modified = fs::last_write_time("c5ee.ini");
    WriteBytes("c5ee.ini", bytes);
    fs::last_write_time("c5ee.ini", modified);
#endif
}

WriteResult SaveXpos5() {
    const profile::KeyValue kv{"xpos", "5"};
    return profile::WriteStrings("Fieldbox", std::span(&kv, 1), ".\\c5ee.ini");
}

TEST(SaveAfterRead, AFileThatChangedSinceItWasReadIsReadAgain) {
    // When the other program acts: between the read and the save's own look, or while the save
    // runs, just before it flushes what it wrote (the new file, or the journal of an update in
    // place), which is the longest step before the file is replaced or overwritten.
    enum class When { BeforeTheSave, BeforeTheFlush };
    const struct {
        const char* name;
        bool existsAtRead;
        When when;
        std::function<void()> otherProgram;
        std::string expected;
        bool renamesOver = false;  // the other program saves by a rename over the file
    } cases[] = {
        {"created after a read that found none", false, When::BeforeTheSave,
         [] { WriteBytes("c5ee.ini", kTheirs); }, kTheirsSaved},
        {"replaced by a rename", true, When::BeforeTheSave, [] { ReplaceByRename(kTheirs); },
         kTheirsSaved},
        {"rewritten in place", true, When::BeforeTheSave, [] { WriteBytes("c5ee.ini", kTheirs); },
         kTheirsSaved},
        {"rewritten at its size, its modification time set back", true, When::BeforeTheSave,
         [] { RewriteKeepingTheTime(kSameSize); }, "[Fieldbox]\r\nxpos=5\r\n[New]\r\nfresh=2\r\n"},
        {"removed", true, When::BeforeTheSave, [] { fs::remove("c5ee.ini"); },
         "[Fieldbox]\r\nxpos=5\r\n"},
        {"replaced by a rename just before the flush", true, When::BeforeTheFlush,
         [] { ReplaceByRename(kTheirs); }, kTheirsSaved, true},
        {"cut just before the flush", true, When::BeforeTheFlush,
         [] { fs::resize_file("c5ee.ini", std::string_view("[Fieldbox]\r\nxpos=1\r\n").size()); },
         "[Fieldbox]\r\nxpos=5\r\n"},
    };
    // The file as read is replaced, or (with a second link) updated in place.
    for (const testing::SaveWay* way : {&testing::kReplace, &testing::kInPlaceLinked}) {
        const fault::Operation flush =
            way == &testing::kReplace ? fault::Operation::Flush : fault::Operation::FlushJournal;
        for (const auto& c : cases) {
            if (!c.existsAtRead && way != &testing::kReplace) continue;
#ifdef _WIN32
            // Windows refuses a rename over a file that is open, as an update in place holds it.
            if (c.when == When::BeforeTheFlush && c.renamesOver && way != &testing::kReplace) {
                continue;
            }
#endif
            ScratchDirectory dir;
            if (c.existsAtRead) {
                WriteBytes("c5ee.ini", kRead);
                way->prepare("c5ee.ini");
            }
            fault::Reset();
            fault::RunBefore(
                c.when == When::BeforeTheSave ? fault::Operation::ReadPermissions : flush,
                c.otherProgram);
            const WriteResult result = SaveXpos5();
            fault::Reset();
            const std::string at = std::string(way->name) + ", " + c.name;
            EXPECT_TRUE(result.ok) << at << ": " << result.reason;
            EXPECT_EQ(ReadBytes("c5ee.ini"), c.expected) << at;
            EXPECT_EQ(ListDirectory("."), way->listing) << at;
        }
    }
}

// The file is read once more; when it has changed again by then, the other program's file wins.
TEST(SaveAfterRead, AFileThatChangesAgainAfterTheSecondReadIsLeftToTheOtherProgram) {
    ScratchDirectory dir;
    WriteBytes("c5ee.ini", kRead);
    const std::string second = kTheirs + "[More]\r\nk=v\r\n";
    fault::Reset();
    fault::RunBefore(fault::Operation::ReadPermissions, [&] {
        ReplaceByRename(kTheirs);
        fault::RunBefore(fault::Operation::ReadPermissions, [&] { ReplaceByRename(second); });
    });
    const WriteResult result = SaveXpos5();
    fault::Reset();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason,
              "another program changed the file while it was being saved; its file was kept");
    EXPECT_EQ(ReadBytes("c5ee.ini"), second);
    EXPECT_EQ(ListDirectory("."), "c5ee.ini");
}

#ifndef _WIN32
// The file's directory is swapped, just before the last look, for another that holds a c5ee.ini of
// its own, as a sync tool or a restore of a backup does: the file the save holds is unchanged (a
// rename of its directory changes nothing of it), but its name now leads to the other file, which
// is read again and saved, and the file the save held is left as it was.
TEST(SaveAfterRead, ADirectorySwappedForAnotherBeforeTheLastLookIsReadAgain) {
    ScratchDirectory dir;
    fs::create_directory("ide");
    fs::create_directory("restored");
    WriteBytes("ide/c5ee.ini", kRead);
    WriteBytes("restored/c5ee.ini", kTheirs);
    fault::Reset();
    fault::RunBefore(fault::Operation::LinkTemporary, [] {
        fs::rename("ide", "held");
        fs::rename("restored", "ide");
    });
    const profile::KeyValue kv{"xpos", "5"};
    const WriteResult result = profile::WriteStrings("Fieldbox", std::span(&kv, 1),
                                                     (dir.path() / "ide" / "c5ee.ini").string());
    fault::Reset();
    EXPECT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(ReadBytes("ide/c5ee.ini"), kTheirsSaved);
    EXPECT_EQ(ReadBytes("held/c5ee.ini"), kRead);
    EXPECT_EQ(ListDirectory("ide"), "c5ee.ini");
    EXPECT_EQ(ListDirectory("held"), "c5ee.ini");
}
#endif

}  // namespace
}  // namespace morvane
