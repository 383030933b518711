// Conversions between a settings value text and a signed 32-bit integer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morvane {

// Reads a decimal number from the start of the text (its first 99 characters): leading spaces,
// an optional "-", digits, and after a "." or "," a fraction with an optional exponent. The
// fraction is dropped and the integer part wraps to 32 bits. Text without a number gives 0.
std::int32_t ParseValueText(std::string_view text);

// Plain decimal text: digits, with "-" in front of a negative value.
std::string FormatValueText(std::int32_t value);

}  // namespace morvane
