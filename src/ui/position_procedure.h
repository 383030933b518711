// The window procedure Main: reads the toolbox values, lets the user edit them, saves on request.
#pragma once

#include "framework/error_reporter.h"
#include "toolkit/backend.h"

namespace morvane {

void Main(Backend& backend, ErrorReporter& errors);

}  // namespace morvane
