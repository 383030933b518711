// The native backend of the platform this program was built for.
#pragma once

#include <memory>

#include "toolkit/backend.h"

namespace morvane {

std::unique_ptr<Backend> CreatePlatformBackend();

}  // namespace morvane
