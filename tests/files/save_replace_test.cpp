// The replacement's own files: a save that found no file creates it, but never over one that
// another program created meanwhile; the clean-up of leftover temporary files removes nothing else,
// not even a save's temporary file that was not locked yet. The unchanged bytes of a mapped file
// are copied by the kernel, from memory where it cannot, and a file cut meanwhile is read again.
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

#include "files/fault_injection.h"
#include "files/file_system.h"
#include "files/posix/system_file.h"
#include "profile/profile.h"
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

TEST(StaleTemporaries, OnlyUnlinkedFilesNamedAsASaveNamesThemAreRemoved) {
    ScratchDirectory dir;
    WriteBytes("c5ee.ini", "[Fieldbox]\r\nxpos=1\r\n");
    WriteBytes("keep.ini", "mine");
    // A crash's leftover, and names that no save makes: wrong letters, a hard link to a file.
    for (const char* name : {".c5ee.ini.morvane-Ab3xYz", ".c5ee.ini.morvane-ab.cde",
                             ".c5ee.ini.morvane-a b cd", ".c5ee.ini.morvane-_-_-_-"}) {
        WriteBytes(name, "left");
    }
    fs::create_hard_link("keep.ini", ".c5ee.ini.morvane-Linked");
    files::RecoverInterruptedSave(fs::absolute("c5ee.ini").string());
    EXPECT_EQ(ListDirectory("."),
              ".c5ee.ini.morvane-Linked .c5ee.ini.morvane-_-_-_- .c5ee.ini.morvane-a b cd "
              ".c5ee.ini.morvane-ab.cde c5ee.ini keep.ini");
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

// A file big enough to be mapped when it is read, its [Fieldbox] section first.
std::string MappedIdeFile() {
    std::string text = "[Fieldbox]\r\nxpos=1\r\n[Editor]\r\n";
    for (int i = 0; text.size() < (std::size_t{1} << 20); ++i) {
        text += "Key" + std::to_string(i) + "=C:\\CLARION5\\LIBSRC\\value\r\n";
    }
    return text;
}

// What saving xpos=5 makes of `text`, which begins with MappedIdeFile's section.
std::string WithXpos5(std::string text) {
    if (text.starts_with("[Fieldbox]\r\nxpos=1")) return text.replace(17, 1, "5");
    return text.empty() ? "[Fieldbox]\r\nxpos=5\r\n" : text;
}

WriteResult SaveXpos5() {
    const profile::KeyValue kv{"xpos", "5"};
    return profile::WriteStrings("Fieldbox", std::span(&kv, 1), ".\\c5ee.ini");
}

// Another program cuts or rewrites the file while the save copies its bytes, after `chunks` 64 KiB
// chunks: the copy comes up short or is not what was read, and the save reads the file again
// instead of writing zeros or a mixture.
TEST(SaveOfAMappedFile, AFileCutOrRewrittenWhileItIsCopiedIsReadAgainAndSavedWhole) {
    const std::string old = MappedIdeFile();
    const std::string longer = old + "[More]\r\nkey=value\r\n";
    // As an editor saving in place does: cut to a size, or rewritten whole.
    const struct {
        const char* name;
        std::function<void()> otherProgram;
        std::string expected;
    } cases[] = {
        {"cut to nothing", [] { fs::resize_file("c5ee.ini", 0); }, WithXpos5("")},
        {"cut to 100 bytes", [] { fs::resize_file("c5ee.ini", 100); },
         WithXpos5(old.substr(0, 100))},
        {"cut to 300 KiB", [] { fs::resize_file("c5ee.ini", 300 << 10); },
         WithXpos5(old.substr(0, 300 << 10))},
        {"rewritten longer", [&] { WriteBytes("c5ee.ini", longer); }, WithXpos5(longer)},
    };
    for (int chunks : {0, 3}) {
        for (const auto& c : cases) {
            ScratchDirectory dir;
            WriteBytes("c5ee.ini", old);
            std::function<void(int)> actAfter = [&](int left) {
                fault::RunBefore(fault::Operation::Write, [&, left] {
                    if (left > 0) return actAfter(left - 1);
                    c.otherProgram();
                });
            };
            fault::Reset();
            actAfter(chunks);
            const WriteResult result = SaveXpos5();
            fault::Reset();
            const std::string at = std::string(c.name) + " after " + std::to_string(chunks);
            EXPECT_TRUE(result.ok) << at << ": " << result.reason;
            const std::string after = ReadBytes("c5ee.ini");
            EXPECT_EQ(after.find('\0'), std::string::npos) << at;
            EXPECT_TRUE(after == c.expected) << at;
            EXPECT_EQ(ListDirectory("."), "c5ee.ini") << at;
        }
    }
}

}  // namespace
}  // namespace morvane
