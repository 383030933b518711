// The fixed start-up and shut-down sequence around the one window procedure.
#include "app/program_frame.h"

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

}  // namespace

int RunProgram(ErrorReporter& errors, SettingsManager& settings,
               const WindowProcedure& windowProcedure) {
    Guarded([&] { errors.Open(); });
    Guarded([&] { settings.Open(kOwnSettingsFile); });
    Guarded([&] { windowProcedure(errors); });
    Guarded([&] { settings.Update(); });
    // The bookkeeping file is the program's own; a failure to write it is not the user's concern.
    Guarded([&] { settings.Close(); });
    Guarded([&] { errors.Close(); });
    return 0;
}

}  // namespace morvane
