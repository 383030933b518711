// Every file operation of the write path failing, and a process killed at every one of them:
// the file holds its old or its new bytes, never anything else.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "profile/fault_injection.h"
#include "profile/save_scenarios.h"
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
    // The lines are 31 to 34 bytes long, which makes about 200 KB in all.
    std::string text = "[Editor]\r\n";
    for (int i = 0; i < 6000; ++i)
        text += "Key" + std::to_string(i) + "=C:\\CLARION5\\LIBSRC\\value\r\n";
    return text + "[Fieldbox]\r\nxpos=1\r\nypos=2\r\nwidth=3\r\nheight=4\r\n";
}

// Replaces everything from the [Fieldbox] header on, so that section has to be the last one in the
// old text. The numbers are those of kSavedValues written out, and must follow any change there.
std::string NewIdeFile(const std::string& old) {
    std::string text = old.substr(0, old.find("[Fieldbox]"));
    return text + "[Fieldbox]\r\nxpos=-10\r\nypos=20\r\nwidth=300\r\nheight=400\r\n";
}

constexpr ToolboxPosition kNewValues = testing::kSavedValues;

class WriteFaults : public ::testing::Test {
protected:
    // The armed fault is shared by the whole process. One that a test leaves unused would strike
    // the next test's save, so it is cleared on both sides.
    void SetUp() override { fault::Reset(); }
    void TearDown() override { fault::Reset(); }
    ScratchDirectory dir;
};

TEST_F(WriteFaults, EachFailingOperationIsReportedAndLeavesTheFileAsItWas) {
    // The flush of the directory is not in this table: by then the rename has put the new file in
    // place and the save counts as done. The reasons are the program's own wording on Windows and
    // the system's error text elsewhere.
    const struct {
        fault::Operation operation;
        int error;
        std::string reason;
    } cases[] = {
#ifdef _WIN32
        {fault::Operation::ReadPermissions, ERROR_ACCESS_DENIED, "access is denied"},
        {fault::Operation::CreateTemporary, ERROR_ACCESS_DENIED, "access is denied"},
        {fault::Operation::Write, ERROR_DISK_FULL, "the disk is full"},
        {fault::Operation::Flush, ERROR_WRITE_PROTECT, "the disk is write-protected"},
        {fault::Operation::Close, ERROR_DISK_FULL, "the disk is full"},
        {fault::Operation::SetPermissions, ERROR_ACCESS_DENIED, "access is denied"},
        {fault::Operation::Rename, ERROR_SHARING_VIOLATION,
         "the file is in use by another program"},
#else
        {fault::Operation::ReadPermissions, EIO, std::strerror(EIO)},
        {fault::Operation::CreateTemporary, EACCES, std::strerror(EACCES)},
        {fault::Operation::Write, ENOSPC, std::strerror(ENOSPC)},
        {fault::Operation::SetPermissions, EPERM, std::strerror(EPERM)},
        {fault::Operation::Flush, EIO, std::strerror(EIO)},
        {fault::Operation::Close, EIO, std::strerror(EIO)},
        {fault::Operation::Rename, EXDEV, std::strerror(EXDEV)},
#endif
    };
    const std::string old = OldIdeFile();
    for (const auto& c : cases) {
        // Written afresh for each case, so that one case's damage cannot carry over to the next.
        WriteBytes("c5ee.ini", old);
        fault::FailNext(c.operation, c.error);
        const WriteResult result = PositionStore::Write(kNewValues);
        // This also catches an operation that the save no longer performs: its fault would stay
        // unused and the save would succeed.
        EXPECT_FALSE(result.ok) << static_cast<int>(c.operation);
        EXPECT_EQ(result.reason, c.reason);
        EXPECT_EQ(ReadBytes("c5ee.ini"), old);
        EXPECT_EQ(ListDirectory("."), "c5ee.ini") << "no temporary file is left behind";
    }
    std::printf("[ figures  ] %zu failing file operations injected, each reported, nothing lost\n",
                std::size(cases));
}

#ifndef _WIN32
// Windows has no directory to flush: the rename writes through.
TEST_F(WriteFaults, AFailedDirectoryFlushStillLeavesTheWholeNewFile) {
    const std::string old = OldIdeFile();
    WriteBytes("c5ee.ini", old);
    fault::FailNext(fault::Operation::FlushDirectory, EIO);
    EXPECT_TRUE(PositionStore::Write(kNewValues));
    EXPECT_EQ(ReadBytes("c5ee.ini"), NewIdeFile(old));
    EXPECT_EQ(ListDirectory("."), "c5ee.ini");
}

#endif

// Runs a save in a child process that kills itself at its `n`th file operation; true when the
// child died there, false when it finished before reaching it.
#ifdef _WIN32
bool KilledAt(int n, const char* save) {
    // Windows has no fork, so the save runs in a separate program beside this one, which gets the
    // operation's number and the name of the save as arguments.
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring child = (fs::path(self).parent_path() / L"morvane_save_child.exe").wstring();
    // The path is quoted because it may contain spaces. The string must not be const, as
    // CreateProcessW may write into the command line it is given. Widening the name character by
    // character is enough for the plain ASCII names used here.
    std::wstring command = L"\"" + child + L"\" " + std::to_wstring(n) + L" " +
                           std::wstring(save, save + std::strlen(save));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(child.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        ADD_FAILURE() << "the save process did not start";
        // Returning false also ends the caller's loop, which would otherwise go on for as long as
        // children count as killed.
        return false;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Any other exit code, a crash included, counts as not killed, and the caller then demands the
    // complete new file.
    return code == static_cast<DWORD>(fault::kKilledExitCode);
}
#else
bool KilledAt(int n, const char* save) {
    // The child inherits the current directory, so it saves into the same scratch files that the
    // parent checks afterwards.
    const pid_t child = ::fork();
    if (child == 0) {
        // The child starts with a copy of the parent's fault state, which is cleared before its
        // own kill is set.
        fault::Reset();
        fault::KillAt(n);
        // Any name but "own" runs the IDE save. The child then leaves through _exit, so it neither
        // goes on with the parent's test nor runs its exit handlers.
        std::string(save) == "own" ? testing::SaveOwnSettings() : testing::SaveIdeFile();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Death by another signal is not taken for the planned kill.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}
#endif

// Kills the saving process at every operation of the write in turn, and checks the file after each.
int SurvivedKillPoints(const fs::path& file, const std::string& old, const std::string& expected,
                       const char* save) {
    int survived = 0;
    // There is no upper limit, because the number of operations is not known beforehand. If a save
    // takes 9, rounds 1 to 9 are killed, round 10 runs to its end and the result is 9.
    for (int n = 1;; ++n) {
        // A kill after the rename leaves the new bytes behind, so the old ones are put back before
        // every round.
        WriteBytes(file, old);
        const bool killed = KilledAt(n, save);
        const std::string after = ReadBytes(file);
        EXPECT_TRUE(after == old || after == expected)
            << "torn file after a kill at operation " << n;
        if (!killed) {
            // Here the old bytes no longer pass, or a save that did nothing would go unnoticed.
            EXPECT_EQ(after, expected) << "a save that ran to its end";
            return survived;
        }
        ++survived;
    }
}

TEST_F(WriteFaults, AKillAtAnyPointLeavesTheOldOrTheNewIdeFile) {
    const std::string old = OldIdeFile();
    const int survived = SurvivedKillPoints("c5ee.ini", old, NewIdeFile(old), "ide");
    EXPECT_GT(survived, 8) << "kills before, during and after the writes, the flush and the rename";
    std::printf("[ figures  ] c5ee.ini: %d kill points survived\n", survived);

    // The temporary files that the killed saves left behind confuse neither a read nor a save.
    EXPECT_NE(ListDirectory("."), "c5ee.ini");
    // The last round ended with the new values in the file; the old ones are restored so that the
    // read has 1, 2, 3 and 4 to find.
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
    // Opening and closing the settings is itself a save: the list "a,b" comes back as "a,b,". That
    // one comma is what tells the new file from the old.
    const std::string expected =
        "[Mine]\r\nk=v\r\n[__Dont_Touch_Me__]\r\nSectors=1\r\nSectors_1=a,b,\r\n";
    const int survived = SurvivedKillPoints(own, old, expected, "own");
    EXPECT_GT(survived, 4);
    std::printf("[ figures  ] morvane.INI: %d kill points survived\n", survived);
}

#ifndef _WIN32
TEST_F(WriteFaults, ReadOnlyDirectoryIsRefusedEvenForRoot) {
    const std::string before = "[Fieldbox]\r\nxpos=1\r\n";
    WriteBytes("c5ee.ini", before);
    // Root may create files in a directory without write permission, so the system would not stop
    // this save. The reason expected below is therefore the program's own wording and not an error
    // text of the system.
    testing::MakeReadOnly(".");
    const WriteResult result = PositionStore::Write(kNewValues);
    // Given back before the checks, so that the scratch directory can be cleaned up whatever they
    // find.
    fs::permissions(".", fs::perms::owner_write, fs::perm_options::add);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, "the directory is read-only");
    EXPECT_EQ(ReadBytes("c5ee.ini"), before);
}

TEST_F(WriteFaults, AFullFileSystemIsReportedAndLeavesTheFileAsItWas) {
    fs::create_directory("small");
    // Mounting needs privileges that a test run often lacks, so a refusal skips the test instead
    // of failing it.
    if (::mount("tmpfs", "small", "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno)
                     << " (the fault seam covers a full disk)";
    }
    const std::string old = "[Fieldbox]\r\nxpos=1\r\n";
    WriteBytes("small/c5ee.ini", old);
    // With pages of 4 KB the filler takes 60 of the 64 KB and c5ee.ini the last 4, which leaves no
    // page for the new copy.
    WriteBytes("small/filler", std::string(60 * 1024, 'x'));
    fs::current_path("small");
    const WriteResult result = PositionStore::Write(kNewValues);
    // The files vanish with the mount, so what the checks need is collected first.
    const std::string after = ReadBytes("c5ee.ini");
    const std::string left = ListDirectory(".");
    // A file system cannot be unmounted while it holds the current directory.
    fs::current_path("..");
    ::umount("small");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, std::strerror(ENOSPC));
    EXPECT_EQ(after, old);
    EXPECT_EQ(left, "c5ee.ini filler");
}
#endif

}  // namespace
}  // namespace morvane
