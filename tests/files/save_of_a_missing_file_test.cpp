// A save that found no file creates it, but never over one that another program created meanwhile.
#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>

#include "files/fault_injection.h"
#include "profile/profile.h"
#include "support/fault_plan.h"
#include "support/scratch_directory.h"

namespace morvane {
namespace {

namespace fault = files::fault;
using fault::Operation;
using testing::ListDirectory;
using testing::ReadBytes;
using testing::WriteBytes;

// Another program creates the file at each step of the save that would create it: the rename
// refuses a name that exists, and the save reads the other program's file and sets the value in
// it instead.
TEST(SaveOfAMissingFile, AFileCreatedMeanwhileIsKeptAndReadAgain) {
    const std::string theirs = "[Fieldbox]\r\nxpos=1\r\n[Editor]\r\nFont=Courier\r\n";
    for (const Operation op :
         {Operation::Write, Operation::Flush, Operation::LinkTemporary, Operation::Rename}) {
        testing::ScratchDirectory dir;
        fault::Reset();
        fault::RunBefore(op, [&] { WriteBytes("c5ee.ini", theirs); });
        const profile::KeyValue kv{"xpos", "5"};
        const WriteResult result =
            profile::WriteStrings("Fieldbox", std::span(&kv, 1), ".\\c5ee.ini");
        fault::Reset();
        EXPECT_TRUE(result) << static_cast<int>(op) << ": " << result.reason;
        EXPECT_EQ(ReadBytes("c5ee.ini"), "[Fieldbox]\r\nxpos=5\r\n[Editor]\r\nFont=Courier\r\n")
            << static_cast<int>(op);
        EXPECT_EQ(ListDirectory("."), "c5ee.ini") << static_cast<int>(op);
    }
}

}  // namespace
}  // namespace morvane
