// Process entry: the program frame on the platform's native backend. On Windows the arguments are
// not read; elsewhere --help and --version are answered without a display and the rest ignored.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/program_frame.h"
#include "platform/platform_backend.h"
#include "ui/position_procedure.h"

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
constexpr const char* kUsage =
    "Usage: morvane\n"
    "Shows the position and size of the Fieldbox toolbox that the Clarion 5 IDE keeps in\n"
    "./c5ee.ini, and writes them back there on Save. Start it in the IDE's program directory.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "See morvane(1).\n";

// Answers --help or --version when one of them is given, and says whether it did; other
// arguments are ignored.
bool Answered(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("morvane %s\n", MORVANE_VERSION);
            return true;
        }
    }
    return false;
}
#endif

}  // namespace

#ifdef _WIN32
int main() {
#else
int main(int argc, char** argv) {
    if (Answered(argc, argv)) return std::fflush(stdout) == 0 ? 0 : 1;
#endif
    const auto backend = morvane::CreatePlatformBackend(&NoDisplay);
    morvane::ErrorReporter errors;
    morvane::SettingsManager settings;
    return morvane::RunProgram(errors, settings,
                               [&](morvane::ErrorReporter& e) { morvane::Main(*backend, e); });
}
