// The program frame: opens the program-wide services, runs the window procedure once, closes them.
#pragma once

#include <functional>

#include "framework/error_reporter.h"
#include "framework/settings_manager.h"

namespace morvane {

inline constexpr const char* kOwnSettingsFile = "morvane.INI";

using WindowProcedure = std::function<void(ErrorReporter&)>;

// The main sequence on the two services, which live for the whole process and arrive set up but
// not open. Its result is the process's exit code: 0, whatever happened in the window.
int RunProgram(ErrorReporter& errors, SettingsManager& settings,
               const WindowProcedure& windowProcedure);

}  // namespace morvane
