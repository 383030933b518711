// Process entry: the program frame on the platform's native backend. On Windows the arguments are
// not read; elsewhere the command line is answered or refused before any display is opened.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/program_frame.h"
#include "platform/platform_backend.h"
#include "ui/position_procedure.h"

#ifndef _WIN32
#include "app/command_line.h"
#include "platform/display_lost.h"
#endif

namespace {

// Plain writes, no printf: formatting would bring a quarter of the Windows exe along.
[[noreturn]] void NoDisplay(const std::string& reason) {
    std::fputs("morvane: cannot open the display: ", stderr);
    std::fputs(reason.c_str(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

#ifndef _WIN32
// The window is gone with its display: the program ends as after Cancel, and says why.
[[noreturn]] void DisplayLost(const std::string& reason) {
    std::fputs("morvane: lost the display: ", stderr);
    std::fputs(reason.c_str(), stderr);
    std::fputc('\n', stderr);
    morvane::EndRunningProgram();
}
#endif

}  // namespace

#ifdef _WIN32
int main() {
#else
int main(int argc, char** argv) {
    if (const auto status = morvane::AnswerCommandLine(argc, argv)) return *status;
    morvane::OnDisplayLost(&DisplayLost);
#endif
    const auto backend = morvane::CreatePlatformBackend(&NoDisplay);
    morvane::ErrorReporter errors;
    morvane::SettingsManager settings;
    return morvane::RunProgram(errors, settings,
                               [&](morvane::ErrorReporter& e) { morvane::Main(*backend, e); });
}
