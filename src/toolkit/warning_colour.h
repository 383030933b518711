// The colour in which a marked field draws its digits: a red that stays readable on its background.
#pragma once

namespace morvane {

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const Rgb&) const = default;
};

// The contrast ratio of two colours, from 1 to 21, by their relative luminance (sRGB).
double ContrastRatio(const Rgb& a, const Rgb& b);

// The most saturated red of at least 4.5:1 against the background: darker on a light field,
// lighter on a dark one.
Rgb WarningColour(const Rgb& background);

}  // namespace morvane
