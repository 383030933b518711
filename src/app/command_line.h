// The Linux program's command line, read as GNU programs read theirs: --help, --version, and
// nothing else.
#pragma once

#include <optional>

namespace morvane {

// Answers --help or --version, or refuses an unknown option or an operand, before any display is
// opened; gives the exit status when the process is to end there, nothing when the window is to
// come up.
std::optional<int> AnswerCommandLine(int argc, char** argv);

}  // namespace morvane
