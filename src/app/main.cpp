// Process entry: the program frame on the platform's native backend; the arguments are not read.
#include "app/program_frame.h"
#include "platform/platform_backend.h"
#include "ui/position_procedure.h"

int main() {
    const auto backend = morvane::CreatePlatformBackend();
    morvane::ErrorReporter errors;
    morvane::SettingsManager settings;
    return morvane::RunProgram(errors, settings,
                               [&](morvane::ErrorReporter& e) { morvane::Main(*backend, e); });
}
