// The clean-up of leftover temporary files where POSIX names a temporary before it locks it: the
// clean-up must not take a save's temporary file that was not locked yet.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <span>

#include "files/file_system.h"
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

// Without /proc an unnamed temporary file cannot be linked, so it is named when it is made and
// locked just after: another save's clean-up running in between must not cost this save its file.
TEST(StaleTemporariesPosix, ANamedTemporaryFileNotLockedYetSurvivesTheCleanUp) {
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
