// What a start makes of the temporary files that interrupted saves left: with the file missing,
// the newest complete one takes its place; the rest are removed, but nothing that is not a
// leftover of a save, nor a name with a second hard link.
#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>

#include "files/file_system.h"
#include "profile/profile.h"
#include "store/position_store.h"
#include "support/leftover_cases.h"
#include "support/scratch_directory.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using testing::ListDirectory;
using testing::NativeOf;
using testing::WriteBytes;

// A start removes what a crash left under the names a save gives its temporary file, looked up
// by name, never by a listing; a save also removes what an earlier Morvane left under names of
// its own. Names that no save makes, and a name with a second hard link, stay.
TEST(StaleTemporaries, OnlyUnlinkedFilesNamedAsASaveNamesThemAreRemoved) {
    testing::ScratchDirectory dir;
    WriteBytes("c5ee.ini", "[Fieldbox]\r\nxpos=1\r\n");
    WriteBytes("keep.ini", "mine");
    const std::string others =
        ".c5ee.ini.morvane-_-_-_- .c5ee.ini.morvane-a b cd "
        ".c5ee.ini.morvane-ab.cde";
    for (const char* name :
         {".c5ee.ini.morvane-writing", ".c5ee.ini.morvane-saved", ".c5ee.ini.morvane-Ab3xYz",
          ".c5ee.ini.morvane-ab.cde", ".c5ee.ini.morvane-a b cd", ".c5ee.ini.morvane-_-_-_-"}) {
        WriteBytes(name, "left");
    }
    fs::create_hard_link("keep.ini", ".c5ee.ini.morvane-Linked");
    const files::NativePath file = NativeOf(fs::absolute("c5ee.ini"));
    files::RecoverInterruptedSave(file);
    EXPECT_EQ(ListDirectory("."),
              ".c5ee.ini.morvane-Ab3xYz .c5ee.ini.morvane-Linked " + others + " c5ee.ini keep.ini");
    fs::remove(".c5ee.ini.morvane-saved");
    fs::create_hard_link("keep.ini", ".c5ee.ini.morvane-saved");
    files::RecoverInterruptedSave(file);
    EXPECT_TRUE(fs::exists(".c5ee.ini.morvane-saved"));
    fs::remove(".c5ee.ini.morvane-saved");
    const profile::KeyValue kv{"xpos", "5"};
    EXPECT_TRUE(profile::WriteStrings("Fieldbox", std::span(&kv, 1), ".\\c5ee.ini"));
    EXPECT_EQ(ListDirectory("."), ".c5ee.ini.morvane-Linked " + others + " c5ee.ini keep.ini");
}

// What a start (a read through the profile service) makes of the leftovers it finds: with the file
// missing, the newest complete one (named as now, as 0.5.0 named it with its process number, or as
// 0.4.0 did, digits only) is put in its place and read, and the rest removed; with the file there,
// every leftover under this version's names is removed and the file kept; a name of a leftover
// that has a second hard link is left alone.
TEST(StaleTemporaries, AStartPutsTheNewestCompleteLeftoverInPlaceOfAMissingFile) {
    testing::ScratchDirectory dir;
    const std::string writing = ".c5ee.ini.morvane-writing";
    const std::string saved = ".c5ee.ini.morvane-saved";
    const std::string of050 = ".c5ee.ini.morvane-saved-31";
    const std::string older = ".c5ee.ini.morvane-1704";
    const std::string kNew = testing::kNewToolbox;
    const std::string kOld = testing::kOldToolbox;
    const testing::LeftoverCase cases[] = {
        {"a 0.4.0 leftover alone", false, {{older, 5}}, "", older, "", "c5ee.ini", kNew},
        {"a 0.5.0 leftover alone", false, {{of050, 5}}, "", of050, "", "c5ee.ini", kNew},
        {"a complete leftover alone", false, {{saved, 5}}, "", saved, "", "c5ee.ini", kNew},
        {"an incomplete leftover alone", false, {{writing, 5}}, "", writing, "", "", ""},
        {"the newest of three",
         false,
         {{older, 50}, {saved, 5}, {writing, 1}},
         "",
         saved,
         "",
         "c5ee.ini",
         kNew},
        {"the newest of two complete ones",
         false,
         {{saved, 50}, {older, 5}},
         "",
         older,
         "",
         "c5ee.ini",
         kNew},
        // An earlier version's name is found by no look-up of a start: a save removes it.
        {"the file there",
         true,
         {{older, 5}, {saved, 5}, {writing, 5}},
         "",
         "",
         "",
         ".c5ee.ini.morvane-1704 c5ee.ini",
         kOld},
        {"the file there, a leftover with a second link",
         true,
         {{saved, 5}, {writing, 5}},
         "",
         "",
         saved,
         ".c5ee.ini.morvane-saved c5ee.ini kept.ini",
         kOld},
    };
    for (const auto& c : cases) {
        testing::CheckLeftoverCase(c, [](ToolboxPosition& read) { PositionStore::Read(read); });
    }
}

}  // namespace
}  // namespace morvane
