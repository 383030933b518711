// Pixel geometry from dialog units: font metrics, MulDiv, the window's layout, centring.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace morvane {

struct WindowDeclaration;

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int right() const { return x + width; }
    int bottom() const { return y + height; }
    bool operator==(const Rect&) const = default;
};

// A screen rectangle given by its edges, as the desktop reports it.
struct ScreenRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// What the window font measures on the screen: its character cell height, and the width in pixels
// of the 52 letters A to Z followed by a to z.
struct FontMetrics {
    int height = 0;
    int alphabetWidth = 0;
    int averageWidth() const { return (alphabetWidth / 26 + 1) / 2; }
};

// a * b / c with the product taken exactly and the quotient rounded, halves away from zero.
int MulDiv(int a, int b, int c);
// The same for a value whose result may not fit an int, such as a stored position far off.
std::int64_t WideMulDiv(std::int64_t a, int b, int c);

// Converts dialog units of one font to pixels, each value on its own.
class DialogUnits {
public:
    explicit DialogUnits(const FontMetrics& metrics) : metrics_(metrics) {}
    int x(int horizontal) const { return static_cast<int>(wideX(horizontal)); }
    int y(int vertical) const { return static_cast<int>(wideY(vertical)); }
    std::int64_t wideX(std::int64_t horizontal) const {
        return WideMulDiv(horizontal, 2 * metrics_.averageWidth(), 8);
    }
    std::int64_t wideY(std::int64_t vertical) const {
        return WideMulDiv(vertical, metrics_.height, 8);
    }

private:
    FontMetrics metrics_;
};

// Where a control and its parts go, in client pixels. Only a spin box has arrows; for every other
// control the text area is the whole control.
struct ControlLayout {
    Rect bounds;
    Rect textArea;
    Rect upperArrow;
    Rect lowerArrow;
    int textIndent = 0;  // from the text area's edge that the text is justified to
    bool operator==(const ControlLayout&) const = default;
};

struct WindowLayout {
    Size client;
    std::vector<ControlLayout> controls;  // in declaration order
};

using TextWidth = std::function<int(std::string_view)>;

// The client size and every control's rectangles in client pixels. A prompt without a declared size
// is as wide as its text and as high as the font plus a quarter of it. A spin box keeps a strip of
// max(12, H / 2) pixels at its right end for its two arrows, each half its height, and indents its
// text by one horizontal dialog unit.
WindowLayout ComputeLayout(const WindowDeclaration& declaration, const FontMetrics& metrics,
                           const TextWidth& textWidth);

// The top-left corner that centres a window of the given outer size on the rectangle; a result
// below 0 is set to 0 so that the title bar stays reachable.
Point CentredPosition(Size outer, const ScreenRect& reference);

}  // namespace morvane
