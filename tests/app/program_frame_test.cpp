// The program frame's fixed sequence around a window procedure that the test supplies.
#include "app/program_frame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "support/scratch_directory.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::ScratchDirectory;
using testing::WriteBytes;

// Checks what RunProgram does before and after the window procedure, using a lambda in place of
// the real one. The settings double and the lambda write to one journal, so a single comparison
// proves the order of the steps. Each test then reads the INI file back, because that shows
// whether the settings were written at the end. The three cases are a normal return, a thrown
// exception and a program ended from inside the procedure.
class JournalingSettings : public SettingsManager {
public:
    explicit JournalingSettings(std::vector<std::string>& journal) : journal_(journal) {}
    void Prepare() override {
        // The count dates the call: 0 although the file lists one sector means Prepare ran before
        // the sectors were loaded.
        journal_.push_back("Prepare with " + std::to_string(SECTORS.size()));
    }
    void Update() override { journal_.push_back("Update"); }

private:
    std::vector<std::string>& journal_;
};

TEST(ProgramFrame, OpensRunsAndClosesInOrderAndExitsWithZero) {
    ScratchDirectory dir;
    const fs::path ownFile = dir.windowsDirectory() / "morvane.INI";
    WriteBytes(ownFile, "[__Dont_Touch_Me__]\r\nSectors=1\r\nSectors_1=a,b,c\r\n");
    const fs::path startDirectory = fs::current_path();
    std::vector<std::string> journal;
    ErrorReporter errors;
    // A leftover entry, so that the empty list seen inside Main proves that opening the reporter
    // clears it.
    errors.PROCNAMES.push_back({1, "stale"});
    JournalingSettings settings(journal);

    const int exitCode = RunProgram(errors, settings, [&](ErrorReporter& given) {
        journal.push_back("Main");
        EXPECT_EQ(&given, &errors);
        EXPECT_TRUE(given.PROCNAMES.empty()) << "the reporter is open before Main";
        EXPECT_EQ(settings.FILENAME, "morvane.INI");
        ASSERT_EQ(settings.SECTORS.size(), 1u);
        EXPECT_EQ(settings.SECTORS[0].ITEM, "b");
        // With the loaded file gone, the bytes compared below can only come from a later write.
        fs::remove(ownFile);
    });

    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(journal, (std::vector<std::string>{"Prepare with 0", "Main", "Update"}));
    EXPECT_EQ(ReadBytes(ownFile), "[__Dont_Touch_Me__]\r\nSectors=1\r\nSectors_1=a,b,c\r\n")
        << "the settings are written after Main";
    EXPECT_TRUE(settings.SECTORS.empty());
    EXPECT_EQ(fs::current_path(), startDirectory);
}

TEST(ProgramFrame, AFailingWindowProcedureStillClosesTheServicesAndExitsWithZero) {
    ScratchDirectory dir;
    std::vector<std::string> journal;
    ErrorReporter errors;
    JournalingSettings settings(journal);
    const int exitCode = RunProgram(errors, settings, [&](ErrorReporter&) {
        journal.push_back("Main");
        // The exception must not escape RunProgram: Update still follows, and the exit code stays
        // 0.
        throw std::bad_alloc();
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(journal, (std::vector<std::string>{"Prepare with 0", "Main", "Update"}));
    // No file existed at the start, so closing creates one with a count of zero.
    EXPECT_EQ(ReadBytes(dir.windowsDirectory() / "morvane.INI"),
              "[__Dont_Touch_Me__]\r\nSectors=0\r\n");
}

#ifndef _WIN32
// Only the Linux front-end loses its display under a running window procedure.
TEST(ProgramFrameDeathTest, EndingInsideTheWindowProcedureClosesTheServicesAndExitsWithZero) {
    ScratchDirectory dir;
    const fs::path ownFile = dir.windowsDirectory() / "morvane.INI";
    WriteBytes(ownFile, "[__Dont_Touch_Me__]\r\nSectors=1\r\nSectors_1=a,b,c\r\n");
    EXPECT_EXIT(
        {
            std::vector<std::string> journal;
            ErrorReporter errors;
            JournalingSettings settings(journal);
            RunProgram(errors, settings, [&](ErrorReporter&) {
                // The statement runs in a child process, whose journal the parent cannot see; the
                // file on disk is the evidence that survives.
                fs::remove(ownFile);
                EndRunningProgram();
            });
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadBytes(ownFile), "[__Dont_Touch_Me__]\r\nSectors=1\r\nSectors_1=a,b,c\r\n")
        << "the settings loaded at the start are written at the end";
}
#endif

}  // namespace
}  // namespace morvane
