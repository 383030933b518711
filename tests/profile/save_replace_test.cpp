// The replacement's own files: a save that found no file creates it, but never over one that
// another program created meanwhile; the clean-up of leftover temporary files removes nothing else,
// not even a save's temporary file that was not locked yet. The unchanged bytes of a mapped file
// are copied by the kernel, from memory where it cannot, and a file cut meanwhile is read again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

#include "profile/fault_injection.h"
#include "profile/file_system.h"
#include "profile/posix_file.h"
#include "profile/profile.h"
#include "support/scratch_directory.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
namespace fault = profile::fault;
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
    profile::RecoverInterruptedSave(fs::absolute("c5ee.ini").string());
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
        const profile::NativePath target = fs::absolute("c5ee.ini").string();
        fault::RunBefore(fault::Operation::LockTemporary,
                         [&] { profile::RecoverInterruptedSave(target); });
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
TEST(KernelCopy, AFileCutOrRewrittenWhileItIsCopiedIsReadAgainAndSavedWhole) {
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

// Makes copy_file_range fail with `error` in this process, as a kernel or a file system without
// it would.
bool RefuseKernelCopies(int error) {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_copy_file_range, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & 0xffff)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Where the kernel cannot copy between the two files the bytes are written from memory; any other
// failure of the copy is the save's failure, reported with its reason.
TEST(KernelCopy, AKernelThatCannotCopyGetsTheBytesFromMemory) {
    const std::string old = MappedIdeFile();
    const struct {
        int error;
        bool saved;
    } cases[] = {{EXDEV, true},      {EINVAL, true}, {ENOSYS, true},
                 {EOPNOTSUPP, true}, {EBADF, true},  {EIO, false}};
    for (const auto& c : cases) {
        ScratchDirectory dir;
        WriteBytes("c5ee.ini", old);
        const pid_t child = ::fork();
        if (child == 0) {
            if (!RefuseKernelCopies(c.error)) ::_exit(2);
            const WriteResult result = SaveXpos5();
            ::_exit(result ? 0 : result.reason == std::strerror(EIO) ? 1 : 3);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no seccomp filter can be set here";
        EXPECT_EQ(WEXITSTATUS(status), c.saved ? 0 : 1) << std::strerror(c.error);
        EXPECT_TRUE(ReadBytes("c5ee.ini") == (c.saved ? WithXpos5(old) : old))
            << std::strerror(c.error);
        EXPECT_EQ(ListDirectory("."), "c5ee.ini") << std::strerror(c.error);
    }
}

// The write helper itself, from a source on another file system (tmpfs) and on the same one:
// pieces from inside the source and from elsewhere come out in order, and a source cut since it
// was read is told apart.
TEST(KernelCopy, PiecesFromTheSourceAndFromMemoryComeOutInOrderOnAnyFileSystem) {
    ScratchDirectory dir;
    const std::string bytes = MappedIdeFile();
    const std::string shared = "/dev/shm/morvane-copy-" + std::to_string(::getpid());
    for (const std::string& sourceName : {std::string("source.ini"), shared}) {
        WriteBytes(sourceName, bytes);
        const profile::posix::Descriptor source(::open(sourceName.c_str(), O_RDONLY | O_CLOEXEC));
        const profile::posix::Descriptor out(
            ::open("out.ini", O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        ASSERT_TRUE(source.valid() && out.valid()) << sourceName;
        const std::string_view view(bytes);
        const std::string inserted = "[New]\r\nkey=value\r\n";
        const std::vector<std::string_view> pieces = {view.substr(0, 70000), inserted,
                                                      view.substr(70000, 5), view.substr(70005)};
        EXPECT_EQ(profile::posix::WriteAt(out.get(), 0, pieces, std::nullopt, {source.get(), view}),
                  0)
            << sourceName;
        EXPECT_TRUE(ReadBytes("out.ini") == bytes.substr(0, 70000) + inserted + bytes.substr(70000))
            << sourceName;
        fs::resize_file(sourceName, 200000);
        struct stat in {};
        struct stat to {};
        ASSERT_EQ(::fstat(source.get(), &in) | ::fstat(out.get(), &to), 0);
        EXPECT_EQ(profile::posix::WriteAt(out.get(), 0, pieces, std::nullopt, {source.get(), view}),
                  in.st_dev == to.st_dev ? profile::posix::kSourceCut : 0)
            << "across file systems the bytes come from memory: " << sourceName;
    }
    fs::remove(shared);
}

}  // namespace
}  // namespace morvane
