// The native backend of the platform this program was built for.
#pragma once

#include <memory>
#include <string>

#include "toolkit/backend.h"

namespace morvane {

// Called when the platform has no display to open the window on, with the reason; it ends the
// process and does not return.
using NoDisplay = void (*)(const std::string& reason);

std::unique_ptr<Backend> CreatePlatformBackend(NoDisplay noDisplay);

}  // namespace morvane
