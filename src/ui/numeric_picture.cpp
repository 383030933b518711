// Display and edit forms of the numeric picture, and its value within the 32-bit range.
#include "ui/numeric_picture.h"

#include <cstdlib>

namespace morvane {

bool IsDigitPosition(int index) {
    return index >= 1 && index < kPictureWidth && index != 2 && index != 6 && index != 10;
}

int DigitPower(int index) {
    const int fromRight = kPictureWidth - 1 - index;  // 0 for the units digit
    return fromRight - fromRight / 4;
}

std::string FormatPicture(std::uint64_t magnitude, bool negative) {
    const std::string digits = std::to_string(magnitude);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return negative ? "-" + grouped : grouped;
}

std::string FormatPicture(std::int32_t value) {
    const auto magnitude = static_cast<std::uint64_t>(std::llabs(static_cast<long long>(value)));
    return FormatPicture(magnitude, value < 0);
}

std::string EditPicture(std::uint64_t magnitude, bool negative) {
    const std::string shown = FormatPicture(magnitude, negative);
    return std::string(kPictureWidth - shown.size(), ' ') + shown;
}

std::int32_t PictureValue(std::uint64_t magnitude, bool negative) {
    const long long value =
        negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

}  // namespace morvane
