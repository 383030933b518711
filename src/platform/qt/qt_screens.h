// Today's screens in device pixels, as Wine places the IDE's windows, and the news of changes.
#pragma once

#include <QObject>
#include <functional>
#include <vector>

#include "toolkit/geometry.h"

namespace morvane::qt {

// Every screen's available geometry, in device pixels.
std::vector<ScreenRect> DevicePixelWorkAreas();

// Calls `changed` once the events of a change are through, whenever a screen comes or goes or
// one's available geometry changes, for as long as `context` lives.
void WatchScreens(QObject* context, std::function<void()> changed);

}  // namespace morvane::qt
