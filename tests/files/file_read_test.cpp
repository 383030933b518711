// Reading a settings file whole: small and mapped files, every kind of failure, files that change.
#include "files/file_read.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <string>

#include "support/scratch_directory.h"
#include "support/sparse_file.h"

namespace morvane::files {
namespace {

namespace fs = std::filesystem;
using morvane::testing::ScratchDirectory;
using morvane::testing::WriteBytes;

// Exercises ReadRegularFile on real files in a scratch directory: whole reads, each kind of
// refusal, and files whose size changes while their bytes are held. The contents repeat a
// nine-byte cycle with line ends and a zero byte, so text handling that stops at a zero or alters
// line ends would show. As 4096 is 455 times 9 plus 1, neighbouring pages of that size start at
// different points of the cycle, and a swapped page would show too.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>("[k=v]\r\n\0x"[i % 9]);
    return bytes;
}

TEST(FileRead, GivesEveryByteOfSmallAndLargeFiles) {
    ScratchDirectory dir;
    // From an empty file, which must count as read and not as missing, to 3 MiB and 5 bytes, which
    // does not end on a page boundary.
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4096},
                             std::size_t{1} << 20, (std::size_t{3} << 20) + 5}) {
        const std::string bytes = Pattern(size);
        WriteBytes("c5ee.ini", bytes);
        for (ReadMethod method : {ReadMethod::MapLargeFiles, ReadMethod::Copy}) {
            const FileRead read = ReadRegularFile("c5ee.ini", method);
            ASSERT_EQ(read.status, ReadStatus::Read) << size;
            // Compared inside EXPECT_TRUE so that a failure prints the size and not megabytes of
            // content.
            EXPECT_TRUE(read.bytes.view() == bytes) << size;
            EXPECT_FALSE(read.bytes.Changed()) << size;
        }
    }
}

TEST(FileRead, TellsMissingUnreadableAndTooLargeApart) {
    ScratchDirectory dir;
    EXPECT_EQ(ReadRegularFile("c5ee.ini").status, ReadStatus::Missing);
    // A missing directory on the way gives the same status as a missing file.
    EXPECT_EQ(ReadRegularFile("nowhere/c5ee.ini").status, ReadStatus::Missing);

    fs::create_directory("folder");
    const FileRead folder = ReadRegularFile("folder");
    EXPECT_EQ(folder.status, ReadStatus::Unreadable);
    EXPECT_EQ(folder.reason, "it is a directory");
#ifndef _WIN32
    ASSERT_EQ(::mkfifo("fifo", 0644), 0);
    const FileRead fifo = ReadRegularFile("fifo");  // must not wait for a writer
    EXPECT_EQ(fifo.status, ReadStatus::Unreadable);
    EXPECT_EQ(fifo.reason, "it is not a regular file");
    if (::geteuid() != 0) {  // root reads whatever the permissions say
        WriteBytes("secret.ini", "[Fieldbox]\r\n");
        ASSERT_EQ(::chmod("secret.ini", 0), 0);
        const FileRead secret = ReadRegularFile("secret.ini");
        EXPECT_EQ(secret.status, ReadStatus::Unreadable);
        EXPECT_EQ(secret.reason, "access is denied");
    }
#endif

    // Sparse: the size alone must be refused, before any memory is taken for it.
    WriteBytes("huge.ini", "[Fieldbox]\r\nxpos=1\r\n");
    ASSERT_TRUE(morvane::testing::ResizeSparse("huge.ini", std::uint64_t{64} << 30));
    const FileRead huge = ReadRegularFile("huge.ini");
    EXPECT_EQ(huge.status, ReadStatus::TooLarge);
    EXPECT_EQ(huge.reason, "the file is 64.0 GiB, more than the 1 GiB that Morvane reads");
    // One byte over the limit, and read by copying: the refusal must not depend on the size being
    // far too large or on the method.
    ASSERT_TRUE(morvane::testing::ResizeSparse("huge.ini", kMaxFileBytes + 1));
    EXPECT_EQ(ReadRegularFile("huge.ini", ReadMethod::Copy).status, ReadStatus::TooLarge);
}

TEST(FileRead, AFileCutWhileItsBytesAreHeldNeverCrashesAndIsReadAgain) {
    ScratchDirectory dir;
    const std::string bytes = Pattern(std::size_t{4} << 20);
    // The 4 MiB file is cut to nothing, to a point inside its first page, and to 3 MiB, which
    // leaves whole pages.
    for (std::uint64_t cutTo : {std::uint64_t{0}, std::uint64_t{100}, std::uint64_t{3} << 20}) {
        WriteBytes("c5ee.ini", bytes);
        const FileRead read = ReadRegularFile("c5ee.ini");
        ASSERT_EQ(read.status, ReadStatus::Read);
        fs::resize_file("c5ee.ini", cutTo);  // as an editor that saves in place does
        const std::string_view view = read.bytes.view();
        // The view keeps the size it had when the file was read, so the checks below reach past
        // the new end of the file.
        ASSERT_EQ(view.size(), bytes.size());
#ifdef _WIN32
        EXPECT_FALSE(read.bytes.Changed()) << "a copy keeps the bytes it was given";
        EXPECT_TRUE(view == bytes);
#else
        // Every page is touched: past the cut they read as zeros instead of raising SIGBUS.
        EXPECT_TRUE(view.substr(0, cutTo) == std::string_view(bytes).substr(0, cutTo)) << cutTo;
        // The search starts at the cut itself; for a cut to 100 it also covers the rest of the
        // first page, which still has file bytes before it.
        EXPECT_EQ(view.find_first_not_of('\0', cutTo), std::string_view::npos) << cutTo;
        EXPECT_TRUE(read.bytes.Changed()) << "a mapping must say that its file was cut";
#endif
        // The first read is still alive here, so the file must be readable again while its old
        // bytes are held. After the cut to 0 this gives an empty view with status Read.
        const FileRead again = ReadRegularFile("c5ee.ini", ReadMethod::Copy);
        ASSERT_EQ(again.status, ReadStatus::Read);
        EXPECT_TRUE(again.bytes.view() == std::string_view(bytes).substr(0, cutTo)) << cutTo;
    }
}

TEST(FileRead, AFileThatGrowsWhileMappedIsReadAgain) {
    ScratchDirectory dir;
    const std::string bytes = Pattern(std::size_t{2} << 20);
    WriteBytes("c5ee.ini", bytes);
    const FileRead read = ReadRegularFile("c5ee.ini");
    ASSERT_EQ(read.status, ReadStatus::Read);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes it,
    // so the file has grown before the checks. Binary mode keeps the line ends as written.
    std::ofstream("c5ee.ini", std::ios::binary | std::ios::app) << "[Last]\r\nk=v\r\n";
#ifndef _WIN32
    EXPECT_TRUE(read.bytes.Changed());
#endif
    EXPECT_TRUE(read.bytes.view() == bytes) << "the view holds what there was";
    // The 13 bytes added are "[Last]" with 6, "k=v" with 3, and two line ends of 2 each.
    EXPECT_EQ(ReadRegularFile("c5ee.ini", ReadMethod::Copy).bytes.view().size(), bytes.size() + 13);
}

}  // namespace
}  // namespace morvane::files
