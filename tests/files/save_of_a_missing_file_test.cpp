// A save that found no file creates it, but never over one that another program created meanwhile.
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
// The rename that would create the file refuses a name that exists: the save reads the other
// program's file and sets the value in it instead.
TEST(SaveOfAMissingFile, AFileCreatedJustBeforeTheRenameIsKeptAndReadAgain) {
    ScratchDirectory dir;
    fault::Reset();
    fault::RunBefore(fault::Operation::Rename, [&] {
        WriteBytes("c5ee.ini", "[Fieldbox]\r\nxpos=1\r\n[Editor]\r\nFont=Courier\r\n");
    });
    const profile::KeyValue kv{"xpos", "5"};
    const WriteResult result = profile::WriteStrings("Fieldbox", std::span(&kv, 1), ".\\c5ee.ini");
    fault::Reset();
    EXPECT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(ReadBytes("c5ee.ini"), "[Fieldbox]\r\nxpos=5\r\n[Editor]\r\nFont=Courier\r\n");
    EXPECT_EQ(ListDirectory("."), "c5ee.ini");
}

}  // namespace
}  // namespace morvane
