// The numeric picture "n-14": 14 positions for a sign, 10 digits and 3 thousands separators.
#pragma once

#include <cstdint>
#include <string>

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

}  // namespace morvane
