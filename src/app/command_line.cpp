// The Linux command line: options in any order as getopt_long reads them (a long option may be
// shortened to any prefix of it), answered or refused in the words and statuses of GNU programs.
#include "app/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace morvane {
namespace {

constexpr int kUsageError = 2;

constexpr const char* kUsage =
    "Usage: morvane\n"
    "Shows the position and size of the Fieldbox toolbox that the Clarion 5 IDE keeps in\n"
    "./c5ee.ini, and writes them back there on Save. Start it in the IDE's program directory.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "See morvane(1).\n";

constexpr const char* kVersion =
    "morvane " MORVANE_VERSION
    "\n"
    "Copyright (c) 2026 The Morvane developers\n"
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// The answer on the standard output; a write that fails (a full device, a closed pipe) is said
// on the standard error, as GNU programs say it.
int Print(const char* text) {
    errno = 0;
    std::fputs(text, stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    const int error = errno;
    std::fputs("morvane: write error", stderr);
    if (error != 0) {
        std::fputs(": ", stderr);
        std::fputs(std::strerror(error), stderr);
    }
    std::fputc('\n', stderr);
    return 1;
}

int Refuse(const char* what, std::string_view argument, const char* after) {
    std::fprintf(stderr, "morvane: %s%.*s%s\nTry 'morvane --help' for more information.\n", what,
                 static_cast<int>(argument.size()), argument.data(), after);
    return kUsageError;
}

// Whether the long option typed, without its dashes, names the option: itself or a prefix of it.
bool Names(std::string_view typed, std::string_view option) {
    return !typed.empty() && option.substr(0, typed.size()) == typed;
}

}  // namespace

std::optional<int> AnswerCommandLine(int argc, char** argv) {
    const char* firstOperand = nullptr;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (optionsEnd || argument.size() < 2 || argument[0] != '-') {
            if (!firstOperand) firstOperand = argv[i];
            continue;
        }
        if (argument == "--") {
            optionsEnd = true;
            continue;
        }
        if (argument[1] != '-') return Refuse("invalid option -- '", argument.substr(1, 1), "'");
        const std::string_view typed = argument.substr(2, argument.find('=') - 2);
        const char* option = Names(typed, "help")      ? "help"
                             : Names(typed, "version") ? "version"
                                                       : nullptr;
        if (!option) return Refuse("unrecognized option '", argument, "'");
        if (typed.size() + 2 < argument.size()) {
            return Refuse("option '--", option, "' doesn't allow an argument");
        }
        return Print(option[0] == 'h' ? kUsage : kVersion);
    }
    if (firstOperand) return Refuse("extra operand '", firstOperand, "'");
    return std::nullopt;
}

}  // namespace morvane
