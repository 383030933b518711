// The fixed start-up and shut-down sequence around the one window procedure.
#include "app/program_frame.h"

namespace morvane {

int RunProgram(ErrorReporter& errors, SettingsManager& settings,
               const WindowProcedure& windowProcedure) {
    errors.Open();
    settings.Open(kOwnSettingsFile);
    windowProcedure(errors);
    settings.Update();
    // The bookkeeping file is the program's own; a failure to write it is not the user's concern.
    settings.Close();
    errors.Close();
    return 0;
}

}  // namespace morvane
