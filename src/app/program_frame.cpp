// The fixed start-up and shut-down sequence around the one window procedure.
#include "app/program_frame.h"

#include <cstdio>
#include <cstdlib>

namespace morvane {
namespace {

// Each step runs whatever the one before it did: the services are closed, the own settings
// written and the exit code 0 even when a step fails in a way nobody foresaw.
template <typename Step>
void Guarded(Step step) noexcept {
    try {
        step();
    } catch (...) {
    }
}

constexpr int kExitCode = 0;

// The services of the window procedure that is running, for EndRunningProgram.
ErrorReporter* runningErrors = nullptr;
SettingsManager* runningSettings = nullptr;

void CloseServices(ErrorReporter& errors, SettingsManager& settings) {
    Guarded([&] { settings.Update(); });
    // The bookkeeping file is the program's own; a failure to write it is not the user's concern.
    Guarded([&] { settings.Close(); });
    Guarded([&] { errors.Close(); });
}

}  // namespace

int RunProgram(ErrorReporter& errors, SettingsManager& settings,
               const WindowProcedure& windowProcedure) {
    Guarded([&] { errors.Open(); });
    Guarded([&] { settings.Open(kOwnSettingsFile); });
    runningErrors = &errors;
    runningSettings = &settings;
    Guarded([&] { windowProcedure(errors); });
    runningErrors = nullptr;
    runningSettings = nullptr;
    CloseServices(errors, settings);
    return kExitCode;
}

void EndRunningProgram() {
    if (runningErrors && runningSettings) CloseServices(*runningErrors, *runningSettings);
    std::fflush(nullptr);
    std::_Exit(kExitCode);
}

}  // namespace morvane
