// Every file operation of the write path failing, and a process killed at every one of them:
// the file holds its old or its new bytes, never anything else.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "framework/settings_manager.h"
#include "profile/fault_injection.h"
#include "store/position_store.h"
#include "support/scratch_directory.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
namespace fault = profile::fault;
using testing::ListDirectory;
using testing::ReadBytes;
using testing::ScratchDirectory;
using testing::WriteBytes;

// An IDE file big enough that its new copy takes several write operations.
std::string OldIdeFile() {
    std::string text = "[Editor]\r\n";
    for (int i = 0; i < 6000; ++i)
        text += "Key" + std::to_string(i) + "=C:\\CLARION5\\LIBSRC\\value\r\n";
    return text + "[Fieldbox]\r\nxpos=1\r\nypos=2\r\nwidth=3\r\nheight=4\r\n";
}

std::string NewIdeFile(const std::string& old) {
    std::string text = old.substr(0, old.find("[Fieldbox]"));
    return text + "[Fieldbox]\r\nxpos=-10\r\nypos=20\r\nwidth=300\r\nheight=400\r\n";
}

constexpr ToolboxPosition kNewValues{-10, 20, 300, 400};

class WriteFaults : public ::testing::Test {
protected:
    void SetUp() override { fault::Reset(); }
    void TearDown() override { fault::Reset(); }
    ScratchDirectory dir;
};

TEST_F(WriteFaults, EachFailingOperationIsReportedAndLeavesTheFileAsItWas) {
    const struct {
        fault::Operation operation;
        int error;
    } cases[] = {
        {fault::Operation::ReadPermissions, EIO}, {fault::Operation::CreateTemporary, EACCES},
        {fault::Operation::Write, ENOSPC},        {fault::Operation::SetPermissions, EPERM},
        {fault::Operation::Flush, EIO},           {fault::Operation::Close, EIO},
        {fault::Operation::Rename, EXDEV},
    };
    const std::string old = OldIdeFile();
    for (const auto& c : cases) {
        WriteBytes("c5ee.ini", old);
        fault::FailNext(c.operation, c.error);
        const WriteResult result = PositionStore::Write(kNewValues);
        EXPECT_FALSE(result.ok) << static_cast<int>(c.operation);
        EXPECT_EQ(result.reason, std::strerror(c.error));
        EXPECT_EQ(ReadBytes("c5ee.ini"), old);
        EXPECT_EQ(ListDirectory("."), "c5ee.ini") << "no temporary file is left behind";
    }
    std::printf("[ figures  ] %zu failing file operations injected, each reported, nothing lost\n",
                std::size(cases));
}

TEST_F(WriteFaults, AFailedDirectoryFlushStillLeavesTheWholeNewFile) {
    const std::string old = OldIdeFile();
    WriteBytes("c5ee.ini", old);
    fault::FailNext(fault::Operation::FlushDirectory, EIO);
    EXPECT_TRUE(PositionStore::Write(kNewValues));
    EXPECT_EQ(ReadBytes("c5ee.ini"), NewIdeFile(old));
    EXPECT_EQ(ListDirectory("."), "c5ee.ini");
}

// Runs `save` in a child process that kills itself at its `n`th file operation; true when the
// child died there, false when it finished before reaching it.
bool KilledAt(int n, const std::function<void()>& save) {
    const pid_t child = ::fork();
    if (child == 0) {
        fault::Reset();
        fault::KillAt(n);
        save();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Kills the saving process at every operation of the write in turn, and checks the file after each.
int SurvivedKillPoints(const fs::path& file, const std::string& old, const std::string& expected,
                       const std::function<void()>& save) {
    int survived = 0;
    for (int n = 1;; ++n) {
        WriteBytes(file, old);
        const bool killed = KilledAt(n, save);
        const std::string after = ReadBytes(file);
        EXPECT_TRUE(after == old || after == expected)
            << "torn file after a kill at operation " << n;
        if (!killed) {
            EXPECT_EQ(after, expected) << "a save that ran to its end";
            return survived;
        }
        ++survived;
    }
}

TEST_F(WriteFaults, AKillAtAnyPointLeavesTheOldOrTheNewIdeFile) {
    const std::string old = OldIdeFile();
    const int survived = SurvivedKillPoints("c5ee.ini", old, NewIdeFile(old),
                                            [] { PositionStore::Write(kNewValues); });
    EXPECT_GT(survived, 8) << "kills before, during and after the writes, the flush and the rename";
    std::printf("[ figures  ] c5ee.ini: %d kill points survived\n", survived);

    // The temporary files that the killed saves left behind confuse neither a read nor a save.
    EXPECT_NE(ListDirectory("."), "c5ee.ini");
    WriteBytes("c5ee.ini", old);
    ToolboxPosition read;
    ASSERT_TRUE(PositionStore::Read(read));
    EXPECT_EQ(read, (ToolboxPosition{1, 2, 3, 4}));
    ASSERT_TRUE(PositionStore::Write(kNewValues));
    EXPECT_EQ(ReadBytes("c5ee.ini"), NewIdeFile(old));
}

TEST_F(WriteFaults, AKillAtAnyPointLeavesTheOldOrTheNewOwnSettings) {
    const fs::path own = dir.windowsDirectory() / "morvane.INI";
    const std::string old =
        "[Mine]\r\nk=v\r\n[__Dont_Touch_Me__]\r\nSectors=1\r\nSectors_1=a,b\r\n";
    const std::string expected =
        "[Mine]\r\nk=v\r\n[__Dont_Touch_Me__]\r\nSectors=1\r\nSectors_1=a,b,\r\n";
    const int survived = SurvivedKillPoints(own, old, expected, [] {
        SettingsManager settings;
        settings.Open("morvane.INI");
        settings.Close();
    });
    EXPECT_GT(survived, 4);
    std::printf("[ figures  ] morvane.INI: %d kill points survived\n", survived);
}

TEST_F(WriteFaults, ReadOnlyDirectoryIsRefusedEvenForRoot) {
    const std::string before = "[Fieldbox]\r\nxpos=1\r\n";
    WriteBytes("c5ee.ini", before);
    testing::MakeReadOnly(".");
    const WriteResult result = PositionStore::Write(kNewValues);
    fs::permissions(".", fs::perms::owner_write, fs::perm_options::add);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, "the directory is read-only");
    EXPECT_EQ(ReadBytes("c5ee.ini"), before);
}

TEST_F(WriteFaults, AFullFileSystemIsReportedAndLeavesTheFileAsItWas) {
    fs::create_directory("small");
    if (::mount("tmpfs", "small", "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno)
                     << " (the fault seam covers a full disk)";
    }
    const std::string old = "[Fieldbox]\r\nxpos=1\r\n";
    WriteBytes("small/c5ee.ini", old);
    WriteBytes("small/filler", std::string(60 * 1024, 'x'));
    fs::current_path("small");
    const WriteResult result = PositionStore::Write(kNewValues);
    const std::string after = ReadBytes("c5ee.ini");
    const std::string left = ListDirectory(".");
    fs::current_path("..");
    ::umount("small");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, std::strerror(ENOSPC));
    EXPECT_EQ(after, old);
    EXPECT_EQ(left, "c5ee.ini filler");
}

}  // namespace
}  // namespace morvane
