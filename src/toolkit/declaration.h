// Window and control declarations: constant data in dialog units, shared by every front-end.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace morvane {

class ValueControl;

enum class ControlKind { Panel, Prompt, SpinBox, Button };

// Where a control's text stands in its text area.
enum class Justify { Left, Right };

// A width or height that is computed from the control's text.
inline constexpr int kAutoSize = -1;

// Makes the editing model of a control bound to the caller's variable.
using ValueControlFactory = std::unique_ptr<ValueControl> (*)(std::int32_t& bound);

struct ControlDeclaration {
    int number = 0;
    ControlKind kind = ControlKind::Panel;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::string_view text;
    ValueControlFactory model = nullptr;  // set for the controls that take a bound value
    Justify justify = Justify::Left;

    bool takesFocus() const { return kind == ControlKind::SpinBox || kind == ControlKind::Button; }
};

struct FontDeclaration {
    std::string_view face;
    int points = 0;
};

// Every window of this toolkit is centred on the desktop, fixed in size, without a system menu,
// and painted in the 3-D face colour.
struct WindowDeclaration {
    std::string_view caption;
    int width = 0;   // of the client area
    int height = 0;  // of the client area
    FontDeclaration font;
    std::span<const ControlDeclaration> controls;
};

}  // namespace morvane
