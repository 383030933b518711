// The numeric picture "n-14": 14 positions for a sign, 10 digits and 3 thousands separators.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morvane {

inline constexpr int kPictureWidth = 14;
inline constexpr int kPictureDigits = 10;
inline constexpr std::uint64_t kPictureLimit = 9'999'999'999ULL;

// Whether the character index of the picture holds a digit (the sign position and the
// separators do not).
bool IsDigitPosition(int index);
// The power of ten that the digit at a digit position stands for.
int DigitPower(int index);

// The display form: as short as the number, grouped by ",", "-" against the first digit.
std::string FormatPicture(std::uint64_t magnitude, bool negative);
std::string FormatPicture(std::int32_t value);

// The edit form: the display form right-aligned in all 14 positions.
std::string EditPicture(std::uint64_t magnitude, bool negative);

// The value a picture stands for, held at the ends of the 32-bit range.
std::int32_t PictureValue(std::uint64_t magnitude, bool negative);

// Whether the number fits the 32-bit range: the most a typed digit may make of it.
bool InRange(std::uint64_t magnitude, bool negative);

// The first whole number in a text, as the keys that type it: a sign when one stands against its
// first digit, then its digits. A "," belongs to the number only where the picture puts one, before
// a group of three digits after a first group of one to three; anything else ends the number.
// Empty when the text holds no digit.
std::string FirstWholeNumber(std::string_view text);

}  // namespace morvane
