// The marks of the whole program on the headless backend: which field the stored toolbox marks,
// and how editing and the screens change it, while Save still writes what the fields show.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "framework/error_reporter.h"
#include "platform/headless/headless_backend.h"
#include "support/scratch_directory.h"
#include "ui/position_procedure.h"
#include "ui/position_window.h"

namespace morvane {
namespace {

namespace control = position_control;
using testing::ReadBytes;
using testing::ScratchDirectory;
using testing::WriteBytes;
using Marks = std::map<int, std::string>;

const ScreenRect kScreen{0, 0, 1280, 1024};
const char* const kOff = "Off every screen: the screens span x 0 to 1279, y 0 to 1023.";

class ToolboxMarks : public ::testing::Test {
protected:
    ToolboxMarks() { person.screens = {kScreen}; }
    void Run() {
        ErrorReporter errors;
        errors.Open();
        Main(person, errors);
        EXPECT_TRUE(person.scriptErrors.empty()) << person.scriptErrors.front();
    }
    // Notes the marks as the person sees them at this point of the script.
    void Look() {
        person.then([this] { seen.push_back(person.marks); });
    }

    ScratchDirectory dir;
    HeadlessBackend person;
    std::vector<Marks> seen;
};

TEST_F(ToolboxMarks, AMinimizedYposMarksOnlyYposAndAnOnScreenValueTakesTheMarkOffAsItIsTyped) {
    WriteBytes("c5ee.ini", "[Fieldbox]\r\nxpos=100\r\nypos=-32000\r\nwidth=300\r\nheight=400\r\n");
    Look();
    person.press(Key::Tab).type("2");
    Look();
    person.click(control::kSave).dismiss();
    Run();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0],
              (Marks{{control::kYpos,
                      "Stored while minimized: the screens span x 0 to 1279, y 0 to 1023."}}));
    EXPECT_EQ(seen[1], Marks{}) << "before the field is left";
    EXPECT_EQ(person.markCalls, 2);
    EXPECT_EQ(person.beeps, 0);
    EXPECT_EQ(person.dialogs.size(), 1u) << "only Save's message";
    EXPECT_EQ(ReadBytes("c5ee.ini"),
              "[Fieldbox]\r\nxpos=100\r\nypos=2\r\nwidth=300\r\nheight=400\r\n");
}

TEST_F(ToolboxMarks, AValueTypedOffTheScreensIsMarkedAtOnceAndSavedAsShown) {
    WriteBytes("c5ee.ini", "[Fieldbox]\r\nxpos=100\r\nypos=100\r\nwidth=300\r\nheight=400\r\n");
    Look();
    person.type("5000");
    Look();
    person.press(Key::Tab);
    Look();
    person.click(control::kSave).dismiss();
    Run();
    EXPECT_EQ(seen, (std::vector<Marks>{{}, {{control::kXpos, kOff}}, {{control::kXpos, kOff}}}));
    EXPECT_EQ(ReadBytes("c5ee.ini"),
              "[Fieldbox]\r\nxpos=5000\r\nypos=100\r\nwidth=300\r\nheight=400\r\n");
}

TEST_F(ToolboxMarks, TheMarkFollowsTheScreensAsMonitorsComeAndGo) {
    const char* const file = "[Fieldbox]\r\nxpos=2400\r\nypos=100\r\nwidth=300\r\nheight=400\r\n";
    WriteBytes("c5ee.ini", file);
    Look();
    person.changeScreens({kScreen, {1280, 0, 3840, 1024}});
    Look();
    person.changeScreens({kScreen});
    Look();
    person.changeScreens({});
    Look();
    person.press(Key::Escape);
    Run();
    EXPECT_EQ(seen,
              (std::vector<Marks>{{{control::kXpos, kOff}}, {}, {{control::kXpos, kOff}}, {}}))
        << "no screen reported: nothing is marked off every screen";
    EXPECT_EQ(ReadBytes("c5ee.ini"), file);
}

TEST_F(ToolboxMarks, NoSizeMarksTheSizeFieldAndAStepOutOfItTakesTheMarkOff) {
    WriteBytes("c5ee.ini", "[Fieldbox]\r\nxpos=100\r\nypos=100\r\nwidth=0\r\nheight=400\r\n");
    Look();
    person.holdArrow(control::kWidth, +1, 0);
    Look();
    person.press(Key::Escape);
    Run();
    EXPECT_EQ(seen,
              (std::vector<Marks>{{{control::kWidth, "No size: the width is below 1."}}, {}}));
}

// Off by 35 pixels of the 40 that must show: lost as pixels, but as dialog units of a font of
// average width 6 (1.5 pixels a unit) on the screen. At an average width of 4 a unit is a pixel,
// and both readings lose it.
TEST_F(ToolboxMarks, TheFontDecidesTheDialogUnitReadingAndAnotherScaleJudgesAgain) {
    WriteBytes("c5ee.ini", "[Fieldbox]\r\nxpos=-265\r\nypos=100\r\nwidth=300\r\nheight=400\r\n");
    Look();
    person.rescale({13, 208});
    Look();
    person.press(Key::Escape);
    Run();
    EXPECT_EQ(seen, (std::vector<Marks>{{}, {{control::kXpos, kOff}}}));
}

}  // namespace
}  // namespace morvane
