// The outer size of a top-level widget, frame included, which Qt knows once the window is mapped.
#pragma once

#include "toolkit/geometry.h"

class QWidget;

namespace morvane::qt {

// Waits, three seconds at most and while it stays shown, until the window is mapped in the window
// manager's frame, and gives its size with that frame. Without a window manager the frame is empty.
Size OuterSizeOnceMapped(QWidget& window);

}  // namespace morvane::qt
