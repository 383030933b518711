// The clean-up of leftover temporary files: it removes nothing but them, not even a save's
// temporary file that was not locked yet.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "files/posix/system_file.h"
#include "profile/profile.h"
#include "support/fault_plan.h"
#include "support/scratch_directory.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
namespace fault = files::fault;
using testing::ListDirectory;
using testing::ReadBytes;
using testing::ScratchDirectory;
using testing::WriteBytes;
// A start removes what a crash left under the names a save gives its temporary file, looked up
// by name, never by a listing; a save also removes what Morvane 0.5.0 left under names of its own
// (six letters or digits). Names that no save makes, and a name with a second hard link, stay.
TEST(StaleTemporaries, OnlyUnlinkedFilesNamedAsASaveNamesThemAreRemoved) {
    ScratchDirectory dir;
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
    files::RecoverInterruptedSave(fs::absolute("c5ee.ini").string());
    EXPECT_EQ(ListDirectory("."),
              ".c5ee.ini.morvane-Ab3xYz .c5ee.ini.morvane-Linked " + others + " c5ee.ini keep.ini");
    fs::remove(".c5ee.ini.morvane-saved");
    fs::create_hard_link("keep.ini", ".c5ee.ini.morvane-saved");
    files::RecoverInterruptedSave(fs::absolute("c5ee.ini").string());
    EXPECT_TRUE(fs::exists(".c5ee.ini.morvane-saved"));
    fs::remove(".c5ee.ini.morvane-saved");
    const profile::KeyValue kv{"xpos", "5"};
    EXPECT_TRUE(profile::WriteStrings("Fieldbox", std::span(&kv, 1), ".\\c5ee.ini"));
    EXPECT_EQ(ListDirectory("."), ".c5ee.ini.morvane-Linked " + others + " c5ee.ini keep.ini");
}

// Without /proc an unnamed temporary file cannot be linked, so it is named when it is made and
// locked just after: another save's clean-up running in between must not cost this save its file.
TEST(StaleTemporaries, ANamedTemporaryFileNotLockedYetSurvivesTheCleanUp) {
    if (::geteuid() != 0) GTEST_SKIP() << "hiding /proc takes root";
    ScratchDirectory dir;
    WriteBytes("c5ee.ini", "[Fieldbox]\r\nxpos=1\r\n");
    const pid_t child = ::fork();
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", "/proc", "tmpfs", 0, nullptr) != 0) {
            ::_exit(2);
        }
        const files::NativePath target = fs::absolute("c5ee.ini").string();
        fault::RunBefore(fault::Operation::LockTemporary,
                         [&] { files::RecoverInterruptedSave(target); });
        const profile::KeyValue kv{"xpos", "5"};
        ::_exit(profile::WriteStrings("Fieldbox", std::span(&kv, 1), ".\\c5ee.ini") ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "/proc cannot be hidden here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadBytes("c5ee.ini"), "[Fieldbox]\r\nxpos=5\r\n");
    EXPECT_EQ(ListDirectory("."), "c5ee.ini");
}

}  // namespace
}  // namespace morvane
