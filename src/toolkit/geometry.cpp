// Dialog-unit conversion, the declared window's pixel layout, and centring on the desktop.
#include "toolkit/geometry.h"

#include <algorithm>

#include "toolkit/declaration.h"

namespace morvane {

// The narrowing drops high bits silently, so the rounded quotient must fit an int; callers with
// wider values use WideMulDiv.
int MulDiv(int a, int b, int c) { return static_cast<int>(WideMulDiv(a, b, c)); }

// Rounds the magnitude and puts the sign back last, which makes halves go away from zero on both
// sides: 3 * 4 / 8 gives (24 + 8) / 16 = 2, and -3 gives -2. The divisor c must not be 0.
std::int64_t WideMulDiv(std::int64_t a, int b, int c) {
    const std::int64_t product = a * b;
    const std::int64_t magnitude = (product < 0 ? -product : product) * 2 + (c < 0 ? -c : c);
    const std::int64_t rounded = magnitude / (2 * static_cast<std::int64_t>(c < 0 ? -c : c));
    return ((product < 0) != (c < 0)) ? -rounded : rounded;
}

namespace {

ControlLayout SpinBoxLayout(const Rect& bounds, int indent) {
    // The minimum keeps the arrows wide enough in a low field: height 20 gives a strip of 12,
    // height 30 one of 15.
    const int strip = std::max(12, bounds.height / 2);
    const int half = bounds.height / 2;
    const int stripLeft = bounds.right() - strip;
    return {bounds,
            {bounds.x, bounds.y, bounds.width - strip, bounds.height},
            {stripLeft, bounds.y, strip, half},
            {stripLeft, bounds.y + half, strip, half},
            indent};
}

}  // namespace

WindowLayout ComputeLayout(const WindowDeclaration& declaration, const FontMetrics& metrics,
                           const TextWidth& textWidth) {
    const DialogUnits units(metrics);
    WindowLayout layout{{units.x(declaration.width), units.y(declaration.height)}, {}};
    for (const ControlDeclaration& control : declaration.controls) {
        // Position and size are rounded separately, so sums can differ by a pixel: with an average
        // width of 7, x(1) + x(2) is 2 + 4, but x(3) is 5.
        Rect rect{units.x(control.x), units.y(control.y), 0, 0};
        rect.width = control.width == kAutoSize ? textWidth(control.text) : units.x(control.width);
        rect.height = control.height == kAutoSize ? metrics.height + metrics.height / 4
                                                  : units.y(control.height);
        layout.controls.push_back(control.kind == ControlKind::SpinBox
                                      ? SpinBoxLayout(rect, units.x(1))
                                      : ControlLayout{rect, rect, {}, {}, 0});
    }
    return layout;
}

Point CentredPosition(Size outer, const ScreenRect& reference) {
    return {std::max(0, (reference.left + reference.right - outer.width) / 2),
            std::max(0, (reference.top + reference.bottom - outer.height) / 2)};
}

}  // namespace morvane
