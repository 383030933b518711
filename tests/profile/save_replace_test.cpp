// A save that found no file creates it, but never over one that another program created meanwhile.
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "profile/fault_injection.h"
#include "profile/profile.h"
#include "support/scratch_directory.h"

namespace morvane {
namespace {

namespace fault = profile::fault;
using testing::ListDirectory;
using testing::ReadBytes;
using testing::ScratchDirectory;
using testing::WriteBytes;

TEST(SaveOfAMissingFile, AFileCreatedJustBeforeTheRenameIsKept) {
    ScratchDirectory dir;
    const std::string theirs = "[Fieldbox]\r\nxpos=1\r\n[Editor]\r\nFont=Courier\r\n";
    fault::Reset();
    fault::RunBefore(fault::Operation::Rename, [&] { WriteBytes("c5ee.ini", theirs); });
    const profile::KeyValue kv{"xpos", "5"};
    const WriteResult result = profile::WriteStrings("Fieldbox", std::span(&kv, 1), ".\\c5ee.ini");
    fault::Reset();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason,
              "another program created the file while it was being saved; its file was kept");
    EXPECT_EQ(ReadBytes("c5ee.ini"), theirs);
    EXPECT_EQ(ListDirectory("."), "c5ee.ini");
}

}  // namespace
}  // namespace morvane
