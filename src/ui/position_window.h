// The declaration of the program's one window, which shows and edits the four toolbox values.
#pragma once

#include "toolkit/declaration.h"

namespace morvane {

namespace position_control {
inline constexpr int kPanel = 1;
inline constexpr int kXpos = 3;
inline constexpr int kYpos = 5;
inline constexpr int kWidth = 7;
inline constexpr int kHeight = 9;
inline constexpr int kCancel = 10;
inline constexpr int kSave = 11;
}  // namespace position_control

extern const WindowDeclaration kPositionWindow;

}  // namespace morvane
