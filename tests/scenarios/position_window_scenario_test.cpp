// Whole-program scenarios on the headless backend, through the real frame, store and files: what
// the user stories do not tell (the exact timeline, every form of nothing read, the repeat's pace,
// the failure's reason).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/program_frame.h"
#include "platform/headless/headless_backend.h"
#include "support/fault_plan.h"
#include "support/sample_files.h"
#include "support/scratch_directory.h"
#include "support/user_texts.h"
#include "ui/position_procedure.h"
#include "ui/position_window.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
namespace control = position_control;
namespace text = testing::user_text;
using testing::ReadBytes;
using testing::ScratchDirectory;
using testing::WriteBytes;

using Timeline = std::vector<std::string>;

// Runs the whole program against a scripted person and checks what it left behind. A test writes
// c5ee.ini with Ide, queues input on person and calls Run, which plays the script to the end; the
// timeline, the dialogs and the file are compared afterwards. A test that runs twice replaces
// person in between, so that timeline and dialogs start empty. Run also checks that the script
// played without errors, that PROCNAMES is empty again after Main and that the program's own
// settings were written.
class PositionWindowScenario : public ::testing::Test {
protected:
    // Runs the program as its entry point does, with the scripted person at the keyboard.
    int Run() {
        ErrorReporter errors;
        SettingsManager settings;
        int exitCode = RunProgram(errors, settings, [&](ErrorReporter& e) {
            Main(person, e);
            // Taken inside the callback, right after Main, before the rest of RunProgram can
            // change the list. The member starts at 99 so that a callback that is not reached
            // fails the check for 0.
            procNamesAfterMain = e.PROCNAMES.size();
        });
        // GoogleTest evaluates the streamed part just when the check fails, so front() is not
        // called on an empty list.
        EXPECT_TRUE(person.scriptErrors.empty()) << person.scriptErrors.front();
        EXPECT_EQ(procNamesAfterMain, 0u);
        EXPECT_EQ(ReadBytes(dir.windowsDirectory() / "morvane.INI"), testing::kFreshOwnSettings)
            << "the own settings are written on every path";
        return exitCode;
    }

    void Ide(std::string_view bytes) { WriteBytes("c5ee.ini", bytes); }
    std::string IdeFile() const { return ReadBytes("c5ee.ini"); }

    ScratchDirectory dir;
    HeadlessBackend person;
    std::size_t procNamesAfterMain = 99;
};

constexpr const char* kFour = testing::kFourValues;

TEST_F(PositionWindowScenario, NothingReadShowsTheStopMessageBeforeAnyWindowInEachForm) {
    // In order: no file, no section of the right name, none of the four keys, four zeros, and a
    // value that is not a number. Four stored zeros count as nothing read.
    const char* forms[] = {nullptr, "[Other]\r\nxpos=5\r\n", "[Fieldbox]\r\nzoom=1\r\n",
                           "[Fieldbox]\r\nxpos=0\r\nypos=0\r\nwidth=0\r\nheight=0\r\n",
                           "[Fieldbox]\r\nxpos=auto\r\n"};
    for (const char* form : forms) {
        fs::remove("c5ee.ini");
        if (form) Ide(form);
        person = HeadlessBackend();
        person.dismiss();
        EXPECT_EQ(Run(), 0);
        EXPECT_EQ(person.timeline,
                  (Timeline{"created hidden", "dialog: " + text::NoValues().caption, "shown",
                            "destroyed"}));
        ASSERT_EQ(person.dialogs.size(), 1u);
        EXPECT_EQ(person.dialogs[0].text, text::NoValues().text);
        EXPECT_EQ(person.dialogs[0].icon, StockIcon::Hand);
        // A horizontal dialog unit is a quarter of the average character width: 200 * 6 / 4 = 300
        // pixels.
        EXPECT_EQ(person.dialogs[0].wrapWidth, 300) << "200 dialog units at an average width of 6";
        EXPECT_EQ(person.shownText(control::kXpos), "0");
        if (form) {
            EXPECT_EQ(IdeFile(), form);
        }
        // A null form is the missing file, which the program must not create by showing its zeros.
        EXPECT_EQ(fs::exists("c5ee.ini"), form != nullptr);
    }
}

TEST_F(PositionWindowScenario, OneValueIsEnoughAndTheFocusStartsInXpos) {
    Ide("[Fieldbox]\r\nheight=1024\r\n");
    person.press(Key::Escape);
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(person.dialogs.empty());
    EXPECT_EQ(person.timeline, (Timeline{"created hidden", "shown", "destroyed"}));
    EXPECT_EQ(person.focus, control::kXpos);
    EXPECT_EQ(person.shownText(control::kHeight), "1,024");
    EXPECT_EQ(person.window.caption, text::kWindowCaption);
    EXPECT_EQ(person.window.client, (Size{249, 156}));
    // Centred on 1024 x 768 by the outer size: the frame adds 6 and 25 to the client's 249 x 156,
    // giving 255 x 181, and whole-number division puts the corner at 384, 293.
    EXPECT_EQ(person.window.position, (Point{(1024 - 255) / 2, (768 - 181) / 2}));
    for (const text::ControlText& shown : text::kControlTexts) {
        EXPECT_EQ(person.window.controls[shown.control - 1].text, shown.text);
        EXPECT_EQ(person.window.controls[shown.control - 1].accessibleName, shown.text);
    }
    EXPECT_EQ(person.window.controls[2].accessibleName, text::kControlTexts[0].text)
        << "a field is named by its prompt";
    for (const NativeControl& c : person.window.controls) {
        // Each field is labelled by the prompt just before it, and nothing else by any.
        EXPECT_EQ(c.label, c.kind == ControlKind::SpinBox ? c.number - 1 : 0) << c.number;
    }
}

TEST_F(PositionWindowScenario, SaveWithoutChangesWritesTheValuesBackInNumberForm) {
    // Each value is read as far as it makes a number: 007 as 7, 12px as 12, 1.5e2 as 150. The
    // other section must come through untouched.
    Ide("[Fieldbox]\r\nxpos=007\r\nypos=12px\r\nwidth=1.5e2\r\nheight=-3\r\n[Other]\r\nk=v\r\n");
    person.click(control::kSave).dismiss();
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(IdeFile(),
              "[Fieldbox]\r\nxpos=7\r\nypos=12\r\nwidth=150\r\nheight=-3\r\n[Other]\r\nk=v\r\n");
    EXPECT_EQ(person.timeline, (Timeline{"created hidden", "shown",
                                         "dialog: " + text::Written().caption, "destroyed"}));
    EXPECT_EQ(person.dialogs[0].text, text::Written().text);
    EXPECT_EQ(person.dialogs[0].icon, StockIcon::Exclamation);
}

TEST_F(PositionWindowScenario, TabOrderAndEditingAcrossFields) {
    Ide(kFour);
    // The ring is xpos, ypos, width, height, Cancel, Save. 6 goes into ypos; two Tabs and one
    // BackTab end in width, which gets 8. Typing after arriving by Tab replaces the value, so ypos
    // turns from 20 into 6.
    person.press(Key::Tab).type("6").press(Key::Tab).press(Key::Tab).press(Key::BackTab).type("8");
    person.press(Key::Tab).press(Key::Tab).press(Key::Tab).press(
        Key::Tab);  // height, Cancel, Save, xpos
    person.type("1").press(Key::Tab).press(Key::Tab).press(Key::Tab).press(Key::Tab).press(
        Key::Tab);
    person.type(" ").dismiss();  // the space bar on Save
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(IdeFile(), "[Fieldbox]\r\nxpos=1\r\nypos=6\r\nwidth=8\r\nheight=400\r\n");
}

TEST_F(PositionWindowScenario, ArrowsStepAndHoldingRepeatsAtTheSetPace) {
    Ide("[Fieldbox]\r\nxpos=1\r\nypos=5\r\n");
    person.holdArrow(control::kYpos, +1, 0);
    // xpos takes one step at once and 17 more from 200 to 1000 ms, one every 50: 1 + 18 = 19.
    person.holdArrow(control::kXpos, +1, 1000);  // at once, then at 200, 250, ... 1000 ms
    // One millisecond short of the first repeat, so width takes a single step, from the missing
    // value's 0 to -1. Down then makes it -2, which shows that the arrow had moved the focus to
    // width.
    person.holdArrow(control::kWidth, -1, 199);
    person.press(Key::Down).click(control::kSave).dismiss();
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(IdeFile(), "[Fieldbox]\r\nxpos=19\r\nypos=6\r\nwidth=-2\r\nheight=0\r\n");
}

TEST_F(PositionWindowScenario, ReadOnlyFileGivesTheFailureMessageAndKeepsTheWindowOpen) {
    Ide(kFour);
    testing::MakeReadOnly("c5ee.ini");
    person.type("77").click(control::kSave).dismiss();
    person.click(control::kCancel);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(IdeFile(), kFour);
    ASSERT_EQ(person.dialogs.size(), 1u);
    EXPECT_EQ(person.dialogs[0].caption, text::NotWritten("").caption);
    EXPECT_EQ(person.dialogs[0].icon, StockIcon::Hand);
    EXPECT_EQ(person.dialogs[0].text, text::NotWritten("the file is read-only").text);
    EXPECT_EQ(person.shownText(control::kXpos), "77") << "the user's value is kept";
}

#ifndef _WIN32
// The folder that the program was started in is deleted (Windows refuses to delete a folder that a
// process works in): nothing can be read from it, and a Save fails with its reason, keeping the
// values and the exit code.
TEST_F(PositionWindowScenario, AVanishedWorkingDirectoryReadsAsNothingAndRefusesASave) {
    const fs::path ide = dir.path() / "ide";
    fs::create_directory(ide);
    fs::current_path(ide);
    fs::remove(ide);
    person.dismiss();
    EXPECT_EQ(Run(), 0);
    ASSERT_EQ(person.dialogs.size(), 1u);
    EXPECT_EQ(person.dialogs[0].caption, text::NoValues().caption);

    fs::current_path(dir.path());
    fs::create_directory(ide);
    fs::current_path(ide);
    Ide(kFour);
    person = HeadlessBackend();
    // The folder goes after the window has read its values and before Save, so this round reaches
    // the failing write and not the message of nothing read.
    person.type("77").then([&] { fs::remove_all(ide); }).click(control::kSave).dismiss();
    person.click(control::kCancel);
    EXPECT_EQ(Run(), 0);
    fs::current_path(dir.path());
    ASSERT_EQ(person.dialogs.size(), 1u);
    EXPECT_EQ(person.dialogs[0].text,
              text::NotWritten("the current directory no longer exists").text);
    EXPECT_EQ(person.shownText(control::kXpos), "77") << "the user's value is kept";
}
#endif

TEST_F(PositionWindowScenario, AFullDiskKeepsTheValuesAndSaveWorksOnceTheCauseIsGone) {
    Ide(kFour);
#ifdef _WIN32
    const int diskFull = 112;  // ERROR_DISK_FULL
    const std::string reason = "the disk is full";
#else
    const int diskFull = ENOSPC;
    const std::string reason = "the disk is full";
#endif
    files::fault::Reset();
    // One failure is planned, and the first write uses it up: the first Save reports the full
    // disk, the second writes the 77 that the field kept.
    files::fault::FailNext(files::fault::Operation::Write, diskFull);
    person.type("77").click(control::kSave).dismiss();  // the disk is full
    person.click(control::kSave).dismiss();             // and then it is not
    EXPECT_EQ(Run(), 0);
    ASSERT_EQ(person.dialogs.size(), 2u);
    EXPECT_EQ(person.dialogs[0].text, text::NotWritten(reason).text);
    EXPECT_EQ(person.dialogs[1].caption, text::Written().caption);
    EXPECT_EQ(IdeFile(), "[Fieldbox]\r\nxpos=77\r\nypos=20\r\nwidth=300\r\nheight=400\r\n");
}

}  // namespace
}  // namespace morvane
