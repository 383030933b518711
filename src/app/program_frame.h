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

// Ends the process from inside the running window procedure as a closed window ends it: the steps
// that follow the window procedure run (the own settings are written as after Cancel) and the
// process ends with RunProgram's exit code. For a window that can no longer be shown, whose
// procedure cannot return. Outside RunProgram it only ends the process.
[[noreturn]] void EndRunningProgram();

}  // namespace morvane
