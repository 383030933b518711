// Dialog-unit conversion, the position window's pixel layout, and centring on the desktop.
#include "toolkit/geometry.h"

#include <gtest/gtest.h>

#include "toolkit/declaration.h"
#include "ui/position_window.h"

namespace morvane {
namespace {

// 91 * 12 / 8 is 136.5 and gives 137, and with one negative factor -137. A negative divisor
// follows the same rule: 3 * 1 / -2 is -1.5 and gives -2.
TEST(MulDiv, RoundsHalvesAwayFromZero) {
    const struct {
        int a, b, c, expected;
    } cases[] = {{91, 12, 8, 137},   {115, 12, 8, 173},  {45, 12, 8, 68},
                 {-91, 12, 8, -137}, {91, -12, 8, -137}, {7, 13, 8, 11},
                 {1, 3, 8, 0},       {1, 4, 8, 1},       {3, 1, -2, -2}};
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

// The second number is the width of all 52 letters together: 312 / 52 is exactly 6, 337 / 52 is
// just under 6.5 and stays 6, and 338 / 52 is 6.5 and becomes 7.
TEST(FontMetrics, AverageWidthComesFromTheAlphabet) {
    EXPECT_EQ((FontMetrics{13, 312}.averageWidth()), 6);
    EXPECT_EQ((FontMetrics{13, 337}.averageWidth()), 6);
    EXPECT_EQ((FontMetrics{13, 338}.averageWidth()), 7);
}

TEST(ComputeLayout, PositionWindowOnTheExampleMetrics) {
    const WindowLayout layout = ComputeLayout(kPositionWindow, FontMetrics{13, 312},
                                              [](std::string_view t) { return 5 * int(t.size()); });
    EXPECT_EQ(layout.client, (Size{249, 156}));
    ASSERT_EQ(layout.controls.size(), 11u);
    const struct {
        int control;
        Rect bounds;
    } cases[] = {
        {1, {8, 8, 233, 109}},     // panel
        {2, {20, 23, 100, 16}},    // prompt: its text's width, 13 + 13 / 4 high
        {3, {137, 23, 90, 16}},    // xpos
        {9, {137, 86, 90, 16}},    // height
        {10, {8, 124, 68, 23}},    // Cancel
        {11, {173, 124, 68, 23}},  // Save: 173 to 241
    };
    for (const auto& c : cases) {
        // Controls are numbered from 1, the vector from 0.
        const ControlLayout& got = layout.controls[c.control - 1];
        EXPECT_EQ(got.bounds, c.bounds) << "control " << c.control;
        // Controls 3 and 9 are spin boxes, whose arrows take a strip from the text area; the next
        // test checks those parts.
        if (c.control != 3 && c.control != 9) {
            EXPECT_EQ(got.textArea, c.bounds) << "control " << c.control;
            EXPECT_EQ(got.upperArrow, Rect{}) << "control " << c.control;
        }
    }
}

TEST(ComputeLayout, SpinBoxPartsOnTheExampleMetrics) {
    const WindowLayout layout =
        ComputeLayout(kPositionWindow, FontMetrics{13, 312}, [](std::string_view) { return 0; });
    // 16 pixels high: the strip is max(12, 8) = 12 wide, each arrow 8 high; one unit, 1.5 pixels,
    // rounds to 2.
    EXPECT_EQ(layout.controls[2],
              (ControlLayout{
                  {137, 23, 90, 16}, {137, 23, 78, 16}, {215, 23, 12, 8}, {215, 31, 12, 8}, 2}));
    // Only the font's height changes, so widths stay. Both heights fit a field of 10 units: 10 *
    // 13 / 8 is 16.25, giving 16, and 10 * 30 / 8 is 37.5, giving 38.
    const WindowLayout tall =
        ComputeLayout(kPositionWindow, FontMetrics{30, 312}, [](std::string_view) { return 0; });
    const ControlLayout& field = tall.controls[2];
    EXPECT_EQ(field.bounds.height, 38);
    EXPECT_EQ(field.upperArrow, (Rect{field.bounds.right() - 19, field.bounds.y, 19, 19}))
        << "a tall field's strip is half its height";
    EXPECT_EQ(field.lowerArrow.y, field.bounds.y + 19);
    EXPECT_EQ(field.textArea.right(), field.upperArrow.x);
}

// The desktop is given by its edges, not its size. (1024 - 255) / 2 is 384.5 and is cut to 384; an
// origin of 100 moves that to 484. A window larger than the desktop would start at -488 and is
// held at 0.
TEST(CentredPosition, CentresAndClampsAtZero) {
    EXPECT_EQ(CentredPosition({255, 181}, {0, 0, 1024, 768}), (Point{384, 293}));
    EXPECT_EQ(CentredPosition({255, 181}, {100, 50, 1124, 818}), (Point{484, 343}));
    EXPECT_EQ(CentredPosition({2000, 1000}, {0, 0, 1024, 768}), (Point{0, 0}));
}

}  // namespace
}  // namespace morvane
