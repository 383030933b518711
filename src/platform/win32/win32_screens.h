// Today's monitors' work areas as a program that is not DPI-aware, such as the IDE, sees them.
#pragma once

#include <vector>

#include "toolkit/geometry.h"

namespace morvane::win32 {

// Each monitor's work area, queried under the unaware DPI context where the system has one (Windows
// 10 1607 and later, and Wine); elsewhere as the system gives them.
std::vector<ScreenRect> UnawareWorkAreas();

}  // namespace morvane::win32
