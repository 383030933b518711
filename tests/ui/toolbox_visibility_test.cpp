// Which of the four values the judgement blames, on screens laid out as people have them.
#include "ui/toolbox_visibility.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace morvane {
namespace {

// The window font of most screens: an average width of 6 and a height of 13, so that a
// horizontal dialog unit is 1.5 pixels and a vertical one 1.625.
constexpr FontMetrics kFont{13, 312};

// The right and bottom edges are one past the last pixel, which is why the texts below end at 1279
// and 1023.
const ScreenRect kScreen{0, 0, 1280, 1024};
// This text and the next name the span of kScreen alone, so a case with other screens has to spell
// out its own.
const char* const kOff = "Off every screen: the screens span x 0 to 1279, y 0 to 1023.";
const char* const kMinimized = "Stored while minimized: the screens span x 0 to 1279, y 0 to 1023.";
const char* const kNoWidth = "No size: the width is below 1.";
const char* const kNoHeight = "No size: the height is below 1.";

// In expected an empty text means that the value is not blamed, and {} that none of the four is.
struct Case {
    const char* what;
    std::vector<ScreenRect> screens;
    ToolboxPosition toolbox;
    ToolboxVisibility expected;
};

// A stored position can be read as pixels or as dialog units, and it is blamed only if both
// readings lose the toolbox. At x -265 with a width of 300 just 35 pixels show, too few, but in
// dialog units it is -397.5 + 450 = 52.5, which is enough. What has to show is a piece of the
// strip along the top: at y -60 the toolbox still reaches down to 340 and is blamed all the same.
TEST(ToolboxVisibility, BlamesOnlyTheValuesThatLoseTheToolboxUnderBothReadings) {
    const ScreenRect left{-1280, 0, 0, 1024};
    const ScreenRect right{1280, 0, 2560, 1024};
    // Leaves a gap from 1280 to 2999. The reported span runs from the lowest to the highest edge
    // and takes the gap in, so a toolbox can lie within the span and still be off.
    const ScreenRect farRight{3000, 0, 4280, 1024};
    // Touches kScreen only at a corner. At (100, 1100) each coordinate is found on one of the
    // screens but no screen has both, so both are blamed.
    const ScreenRect belowRight{1280, 1024, 2560, 2048};
    // The screen less 40 pixels at the bottom: a toolbox at y 990 would show on the full screen
    // but not here.
    const ScreenRect aboveTaskbar{0, 0, 1280, 984};
    // The rows also fix which judgement wins. With no width and no height a far-off xpos is not
    // blamed as well, but a minimized position is blamed whatever the size. With no screens
    // nothing is called off, and the minimized text goes without a span. The rows at the ends of
    // the range add and scale values whose results no longer fit an int.
    const std::vector<Case> cases = {
        {"on the screen", {kScreen}, {100, 100, 300, 400}, {}},
        {"minimized, only ypos", {kScreen}, {100, -32000, 300, 400}, {"", kMinimized, "", ""}},
        {"minimized, both", {kScreen}, {-32000, -32000, 160, 28}, {kMinimized, kMinimized, "", ""}},
        {"-29999 is no minimized value but lies off",
         {kScreen},
         {100, -29999, 300, 400},
         {"", kOff, "", ""}},
        {"width 0", {kScreen}, {100, 100, 0, 400}, {"", "", kNoWidth, ""}},
        {"height negative", {kScreen}, {100, 100, 300, -5}, {"", "", "", kNoHeight}},
        {"no size at all, and far off",
         {kScreen},
         {5000, 100, 0, 0},
         {"", "", kNoWidth, kNoHeight}},
        {"right of every screen", {kScreen}, {2400, 100, 300, 400}, {kOff, "", "", ""}},
        {"left of every screen", {kScreen}, {-300, 100, 280, 400}, {kOff, "", "", ""}},
        {"above every screen", {kScreen}, {100, -60, 300, 400}, {"", kOff, "", ""}},
        {"below every screen", {kScreen}, {100, 1100, 300, 400}, {"", kOff, "", ""}},
        {"off in both directions", {kScreen}, {2400, 1100, 300, 400}, {kOff, kOff, "", ""}},
        {"less than the piece shows at the right",
         {kScreen},
         {1245, 100, 300, 400},
         {kOff, "", "", ""}},
        {"more than the piece shows at the right", {kScreen}, {1230, 100, 300, 400}, {}},
        {"less than the piece shows at the bottom",
         {kScreen},
         {100, 1016, 300, 400},
         {"", kOff, "", ""}},
        {"more than the piece shows at the bottom", {kScreen}, {100, 1010, 300, 400}, {}},
        {"less than the piece in pixels, enough in dialog units",
         {kScreen},
         {-265, 100, 300, 400},
         {}},
        {"a small toolbox needs its whole strip",
         {kScreen},
         {1265, 100, 20, 5},
         {kOff, "", "", ""}},
        {"a small toolbox wholly on the screen", {kScreen}, {1250, 100, 20, 5}, {}},
        {"on the taskbar's strip",
         {aboveTaskbar},
         {100, 990, 300, 400},
         {"", "Off every screen: the screens span x 0 to 1279, y 0 to 983.", "", ""}},
        {"on a monitor at negative coordinates", {kScreen, left}, {-1000, 100, 300, 400}, {}},
        {"left of a monitor at negative coordinates",
         {kScreen, left},
         {-2000, 100, 300, 400},
         {"Off every screen: the screens span x -1280 to 1279, y 0 to 1023.", "", "", ""}},
        {"in the gap between two monitors",
         {kScreen, farRight},
         {1500, 100, 200, 400},
         {"Off every screen: the screens span x 0 to 4279, y 0 to 1023.", "", "", ""}},
        {"on the second of two monitors with a gap",
         {kScreen, farRight},
         {3100, 100, 200, 400},
         {}},
        {"across two monitors", {kScreen, right}, {1200, 100, 300, 400}, {}},
        {"in the corner that two monitors leave empty",
         {kScreen, belowRight},
         {100, 1100, 300, 400},
         {"Off every screen: the screens span x 0 to 2559, y 0 to 2047.",
          "Off every screen: the screens span x 0 to 2559, y 0 to 2047.", "", ""}},
        {"no screen reported",
         {},
         {2400, -32000, 0, 400},
         {"", "Stored while minimized.", kNoWidth, ""}},
        {"the ends of the range",
         {kScreen},
         {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
         {kOff, kOff, "", ""}},
        {"the lowest values",
         {kScreen},
         {INT_MIN, INT_MIN, INT_MIN, INT_MIN},
         {kMinimized, kMinimized, kNoWidth, kNoHeight}},
    };
    for (const Case& c : cases) {
        const ToolboxVisibility judged = JudgeToolbox(c.toolbox, c.screens, kFont);
        EXPECT_EQ(judged.xpos, c.expected.xpos) << c.what;
        EXPECT_EQ(judged.ypos, c.expected.ypos) << c.what;
        EXPECT_EQ(judged.width, c.expected.width) << c.what;
        EXPECT_EQ(judged.height, c.expected.height) << c.what;
    }
}

TEST(ToolboxVisibility, MarksTheFieldsOfTheBlamedValues) {
    // The values come in the order xpos, ypos, width, height, and their fields are the controls 3,
    // 5, 7 and 9. The width of 300 is in order, so 7 gets no mark. xpos is called off although the
    // height is 0, because the width is there.
    const std::vector<std::int32_t> shown{2400, -32000, 300, 0};
    const std::vector<ScreenRect> screens{kScreen};
    EXPECT_EQ(ToolboxMarks({shown, screens, kFont}),
              (std::vector<ControlMark>{{3, kOff}, {5, kMinimized}, {9, kNoHeight}}));
}

}  // namespace
}  // namespace morvane
