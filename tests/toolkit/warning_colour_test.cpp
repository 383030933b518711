// The warning colour stays red and readable on every background a field may have.
#include "toolkit/warning_colour.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

TEST(WarningColour, IsARedOfAtLeastFourAndAHalfToOneOnAnyBackground) {
    const Rgb backgrounds[] = {{255, 255, 255}, {0, 0, 0},       {128, 128, 128}, {118, 118, 118},
                               {240, 240, 240}, {30, 30, 30},    {0, 0, 128},     {255, 255, 0},
                               {255, 0, 0},     {212, 208, 200}, {60, 63, 65},    {116, 116, 116}};
    for (const Rgb& background : backgrounds) {
        const Rgb warning = WarningColour(background);
        EXPECT_GE(ContrastRatio(warning, background), 4.5)
            << background.red << "," << background.green << "," << background.blue;
        EXPECT_GE(warning.red, warning.green);
        EXPECT_GE(warning.red, warning.blue);
    }
    EXPECT_EQ(WarningColour({255, 255, 255}), (Rgb{200, 0, 0})) << "a full red where it reads";
}

TEST(WarningColour, ContrastRatioIsTheGuidelinesOne) {
    EXPECT_DOUBLE_EQ(ContrastRatio({0, 0, 0}, {255, 255, 255}), 21.0);
    EXPECT_DOUBLE_EQ(ContrastRatio({90, 40, 7}, {90, 40, 7}), 1.0);
    // Figures as the guidelines' formula gives them, to four places.
    EXPECT_NEAR(ContrastRatio({118, 118, 118}, {255, 255, 255}), 4.5422, 1e-4);
    EXPECT_NEAR(ContrastRatio({200, 0, 0}, {255, 255, 255}), 6.0766, 1e-4);
    EXPECT_NEAR(ContrastRatio({0, 0, 255}, {0, 0, 0}), 2.4440, 1e-4);
}

}  // namespace
}  // namespace morvane
