// ParseValueText and FormatValueText against the table of value texts and the 32-bit edges.
#include "store/value_text.h"

#include <gtest/gtest.h>

#include <string>

namespace morvane {
namespace {

// Checks the text-to-number parser against fixed results, and the formatter by parsing its output
// back. The table pins how far into a text the parser reads and what it yields when nothing fits.
// Each row pairs a text with its 32-bit result, and the loop prints the text on a mismatch because
// the rows have no names.
struct ParseCase {
    std::string text;
    std::int32_t expected;
};

TEST(ParseValueText, GivesTheTabledResults) {
    // An exponent counts only after a decimal separator: 1e2 gives 1, but 1.e2 gives 100. Whole
    // numbers wrap modulo 2^32, so 4294967295 gives -1.
    const ParseCase cases[] = {
        {"640", 640},
        {"-12", -12},
        {"", 0},
        {"  12", 12},
        {"007", 7},
        {"12px", 12},
        {"12 ; note", 12},
        {"1 2", 1},
        {"auto", 0},
        {"+12", 0},
        {"- 12", 0},
        {"--5", 0},
        {"12.9", 12},
        {"-12.9", -12},
        {".5", 0},
        {"12.", 12},
        {"1,234", 1},
        {"1.234,5", 1},
        {"0x10", 0},
        {"10h", 10},
        {"1e2", 1},
        {"1.5e2", 150},
        {"1,5e2", 150},
        {"1.e2", 100},
        {"123.4e-2", 1},
        {"2147483647", 2147483647},
        {"2147483648", -2147483647 - 1},
        {"4294967295", -1},
        {"4294967296", 0},
        {"-2147483649", 2147483647},
        {"\t12", 0},
        {"-0", 0},
        {"-1.5e2", -150},
        {"1.5e+2", 150},
        {"1.5e", 1},
        {"99.9e-1", 9},
        {"1.0e40", 0},
        {"3.0e-400", 0},
        {"12345678901234567890", -350287150},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseValueText(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ParseValueText, LooksOnlyAtTheFirst99Characters) {
    // Four characters and 95 zeros fill the 99, so the final 2 is cut off and 1.5e0 gives 1. With
    // 94 zeros the 2 is character 99, and 1.5e2 gives 150.
    const std::string cutInsideExponent = "1.5e" + std::string(95, '0') + "2";
    const std::string exponentInside = "1.5e" + std::string(94, '0') + "2";
    ASSERT_EQ(cutInsideExponent.size(), 100u);
    EXPECT_EQ(ParseValueText(cutInsideExponent), 1);
    EXPECT_EQ(ParseValueText(exponentInside), 150);
}

TEST(FormatValueText, RoundTripsTheEdgeValues) {
    for (std::int32_t value : {0, -1, 1, 640, -5, 2147483647, -2147483647 - 1}) {
        EXPECT_EQ(ParseValueText(FormatValueText(value)), value);
    }
    EXPECT_EQ(FormatValueText(0), "0");
    EXPECT_EQ(FormatValueText(-5), "-5");
    EXPECT_EQ(FormatValueText(-2147483647 - 1), "-2147483648");
}

}  // namespace
}  // namespace morvane
