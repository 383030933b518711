// The position window in dialog units: a panel with four prompts and spin boxes, Cancel and Save.
#include "ui/position_window.h"

#include <array>

#include "ui/numeric_spin_box.h"

namespace morvane {
namespace {

using K = ControlKind;
using J = Justify;
// Declares the position window as constant data: a table of controls and the window declaration
// that takes it. Rows for spin boxes carry the factory that makes a control for a bound 32-bit
// variable; the other rows carry a null pointer.
constexpr auto kSpin = &NumericSpinBox::Create;

// The first number of each row must agree with position_control in the header: the controller
// recognises Save by 11, so renumbering a row here means changing the constant too.
constexpr std::array<ControlDeclaration, 11> kControls{{
    {1, K::Panel, 5, 5, 155, 67, "", nullptr},
    {2, K::Prompt, 13, 14, kAutoSize, kAutoSize, "Fieldbox X position:", nullptr},
    {3, K::SpinBox, 91, 14, 60, 10, "", kSpin, J::Right},
    {4, K::Prompt, 13, 27, kAutoSize, kAutoSize, "Fieldbox Y position:", nullptr},
    {5, K::SpinBox, 91, 27, 60, 10, "", kSpin, J::Right},
    {6, K::Prompt, 13, 40, kAutoSize, kAutoSize, "Fieldbox Width:", nullptr},
    {7, K::SpinBox, 91, 40, 60, 10, "", kSpin, J::Right},
    {8, K::Prompt, 13, 53, kAutoSize, kAutoSize, "Fieldbox Height:", nullptr},
    {9, K::SpinBox, 91, 53, 60, 10, "", kSpin, J::Right},
    {10, K::Button, 5, 76, 45, 14, "Cancel", nullptr},
    {11, K::Button, 115, 76, 45, 14, "Save", nullptr},
}};

}  // namespace

const WindowDeclaration kPositionWindow{"Morvane", 166, 96, {"ms sans serif", 8}, kControls};

}  // namespace morvane
