// Dialog-unit conversion, the position window's pixel layout, and centring on the desktop.
#include "toolkit/geometry.h"

#include <gtest/gtest.h>

#include "toolkit/declaration.h"
#include "ui/position_window.h"

namespace morvane {
namespace {

TEST(MulDiv, RoundsHalvesAwayFromZero) {
    const struct {
        int a, b, c, expected;
    } cases[] = {{91, 12, 8, 137},   {115, 12, 8, 173},  {45, 12, 8, 68},
                 {-91, 12, 8, -137}, {91, -12, 8, -137}, {7, 13, 8, 11},
                 {1, 3, 8, 0},       {1, 4, 8, 1},       {3, 1, -2, -2}};
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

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
    EXPECT_EQ(layout.controls[0], (Rect{8, 8, 233, 109})) << "panel";
    EXPECT_EQ(layout.controls[1], (Rect{20, 23, 100, 16}))
        << "prompt: text width, 13 + 13 / 4 high";
    EXPECT_EQ(layout.controls[2], (Rect{137, 23, 90, 16})) << "xpos spin box";
    EXPECT_EQ(layout.controls[8], (Rect{137, 86, 90, 16})) << "height spin box";
    EXPECT_EQ(layout.controls[9], (Rect{8, 124, 68, 23})) << "Cancel";
    EXPECT_EQ(layout.controls[10].x, 173);
    EXPECT_EQ(layout.controls[10].right(), 241) << "Save";
}

TEST(CentredPosition, CentresAndClampsAtZero) {
    EXPECT_EQ(CentredPosition({255, 181}, {0, 0, 1024, 768}), (Point{384, 293}));
    EXPECT_EQ(CentredPosition({255, 181}, {100, 50, 1124, 818}), (Point{484, 343}));
    EXPECT_EQ(CentredPosition({2000, 1000}, {0, 0, 1024, 768}), (Point{0, 0}));
}

}  // namespace
}  // namespace morvane
