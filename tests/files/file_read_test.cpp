// Reading a settings file whole: small and large files, every kind of failure, files that change.
#include "files/file_read.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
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
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4096},
                             std::size_t{1} << 20, (std::size_t{3} << 20) + 5}) {
        const std::string bytes = Pattern(size);
        WriteBytes("c5ee.ini", bytes);
        const FileRead read = ReadRegularFile("c5ee.ini");
        ASSERT_EQ(read.status, ReadStatus::Read) << size;
        EXPECT_TRUE(read.bytes.view() == bytes) << size;
    }
}

TEST(FileRead, TellsMissingUnreadableAndTooLargeApart) {
    ScratchDirectory dir;
    EXPECT_EQ(ReadRegularFile("c5ee.ini").status, ReadStatus::Missing);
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
    ASSERT_TRUE(morvane::testing::ResizeSparse("huge.ini", kMaxFileBytes + 1));
    EXPECT_EQ(ReadRegularFile("huge.ini").status, ReadStatus::TooLarge);
}

// Bytes once read are the read's own: another writer that cuts the file, makes it grow or rewrites
// it in place while they are held, as an editor saving in place does, changes nothing of them, at
// sizes on either side of a page, of 256 KiB and of a few megabytes.
TEST(FileRead, TheBytesReadStayAsTheyWereWhateverTheFileBecomes) {
    ScratchDirectory dir;
    const struct {
        const char* name;
        void (*change)(const std::string& bytes);
    } changes[] = {
        {"cut to nothing", [](const std::string&) { fs::resize_file("c5ee.ini", 0); }},
        {"cut to 100 bytes", [](const std::string&) { fs::resize_file("c5ee.ini", 100); }},
        {"grown",
         [](const std::string&) {
             std::ofstream("c5ee.ini", std::ios::binary | std::ios::app) << "[Last]\r\nk=v\r\n";
         }},
        {"rewritten in place",
         [](const std::string& bytes) {
             std::string other = bytes;
             std::reverse(other.begin(), other.end());
             std::fstream file("c5ee.ini", std::ios::binary | std::ios::in | std::ios::out);
             file.write(other.data(), static_cast<std::streamsize>(other.size()));
         }},
    };
    for (const std::size_t size :
         {std::size_t{4000}, std::size_t{4200}, (std::size_t{256} << 10) - 1,
          (std::size_t{256} << 10) + 1, std::size_t{300000}, std::size_t{3900000},
          std::size_t{4200000}}) {
        const std::string bytes = Pattern(size);
        for (const auto& c : changes) {
            WriteBytes("c5ee.ini", bytes);
            const FileRead read = ReadRegularFile("c5ee.ini");
            ASSERT_EQ(read.status, ReadStatus::Read);
            c.change(bytes);
            EXPECT_TRUE(read.bytes.view() == bytes) << c.name << ", " << size << " bytes";
        }
    }
}

}  // namespace
}  // namespace morvane::files
