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

[[noreturn]] void NoDisplay(const std::string& reason) {
    std::fprintf(stderr, "morvane: cannot open the display: %s\n", reason.c_str());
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

// The answer to --help or --version, when one of them is given; other arguments are ignored.
const char* Answer(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) return kUsage;
        if (std::strcmp(argv[i], "--version") == 0) return "morvane " MORVANE_VERSION "\n";
    }
    return nullptr;
}
#endif

}  // namespace

#ifdef _WIN32
int main() {
#else
int main(int argc, char** argv) {
    if (const char* answer = Answer(argc, argv)) {
        std::fputs(answer, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
#endif
    const auto backend = morvane::CreatePlatformBackend(&NoDisplay);
    morvane::ErrorReporter errors;
    morvane::SettingsManager settings;
    return morvane::RunProgram(errors, settings,
                               [&](morvane::ErrorReporter& e) { morvane::Main(*backend, e); });
}
