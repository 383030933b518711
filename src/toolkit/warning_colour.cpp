// Relative luminance and contrast as the web's accessibility guidelines define them.
#include "toolkit/warning_colour.h"

#include <algorithm>

namespace morvane {
namespace {

constexpr double kReadable = 4.5;

// v to the power 2.4, for v in (0, 1]: v squared times the fifth root of v squared, the root found
// by Newton's steps from 1, which come down to it. The Windows exe carries no pow() for it.
double Power24(double v) {
    const double square = v * v;
    double root = 1.0;
    for (int step = 0; step < 100; ++step) {
        const double fourth = root * root * root * root;
        const double next = (4.0 * root + square / fourth) / 5.0;
        if (root - next < 1e-15) break;
        root = next;
    }
    return square * root;
}

double Linear(int channel) {
    const double c = std::clamp(channel, 0, 255) / 255.0;
    return c <= 0.04045 ? c / 12.92 : Power24((c + 0.055) / 1.055);
}

double Luminance(const Rgb& colour) {
    return 0.2126 * Linear(colour.red) + 0.7152 * Linear(colour.green) +
           0.0722 * Linear(colour.blue);
}

}  // namespace

double ContrastRatio(const Rgb& a, const Rgb& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Rgb WarningColour(const Rgb& background) {
    // Above this luminance black contrasts more than white does, below it white: one of the two
    // ends of each run below reaches 4.5:1 against any background.
    const bool light = Luminance(background) > 0.179;
    for (int k = 0; k <= 255; ++k) {
        const Rgb candidate = light ? Rgb{std::max(0, 200 - k), 0, 0}
                                    : Rgb{255, std::min(255, 64 + k), std::min(255, 64 + k)};
        if (ContrastRatio(candidate, background) >= kReadable) return candidate;
    }
    return light ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
}

}  // namespace morvane
