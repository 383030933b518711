// Display and edit forms of the numeric picture, and its value within the 32-bit range.
#include "ui/numeric_picture.h"

#include <cstdlib>

namespace morvane {

// The widest picture, -9,999,999,999, has its sign at index 0 and its separators at 2, 6 and 10.
bool IsDigitPosition(int index) {
    return index >= 1 && index < kPictureWidth && index != 2 && index != 6 && index != 10;
}

// Takes one off for each separator to the right: index 9 is 4 places from the units, less 1
// separator, so it stands for 10^3. The result has a meaning only at a digit position.
int DigitPower(int index) {
    const int fromRight = kPictureWidth - 1 - index;  // 0 for the units digit
    return fromRight - fromRight / 4;
}

std::string FormatPicture(std::uint64_t magnitude, bool negative) {
    const std::string digits = std::to_string(magnitude);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes where a multiple of three digits is left, so 1234567 gets one before
        // the 2 and one before the 5. The test of i keeps 123 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return negative ? "-" + grouped : grouped;
}

std::string FormatPicture(std::int32_t value) {
    // Widened first, because the magnitude of INT32_MIN does not fit a signed 32-bit integer.
    const auto magnitude = static_cast<std::uint64_t>(std::llabs(static_cast<long long>(value)));
    return FormatPicture(magnitude, value < 0);
}

// The magnitude must not exceed kPictureLimit: a text longer than the picture would make the
// unsigned subtraction wrap.
std::string EditPicture(std::uint64_t magnitude, bool negative) {
    const std::string shown = FormatPicture(magnitude, negative);
    return std::string(kPictureWidth - shown.size(), ' ') + shown;
}

bool InRange(std::uint64_t magnitude, bool negative) {
    const std::uint64_t limit = negative ? 2147483648ULL : 2147483647ULL;
    return magnitude <= limit;
}

std::string FirstWholeNumber(std::string_view text) {
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const auto digitsFrom = [&](std::size_t at) {
        std::size_t end = at;
        while (end < text.size() && isDigit(text[end])) ++end;
        return end - at;
    };
    std::size_t first = 0;
    while (first < text.size() && !isDigit(text[first])) ++first;
    if (first == text.size()) return {};
    std::string keys;
    if (first > 0 && (text[first - 1] == '-' || text[first - 1] == '+')) keys += text[first - 1];
    const std::size_t group = digitsFrom(first);
    keys += text.substr(first, group);
    std::size_t at = first + group;
    if (group > 3) return keys;
    // The run after the comma must be exactly three digits long: "1,234,56" gives 1234, and
    // "1,2345" gives 1.
    while (at < text.size() && text[at] == ',' && digitsFrom(at + 1) == 3) {
        keys += text.substr(at + 1, 3);
        at += 4;
    }
    return keys;
}

std::int32_t PictureValue(std::uint64_t magnitude, bool negative) {
    const long long value =
        negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

}  // namespace morvane
