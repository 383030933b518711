// The fault plan of the tests: makes chosen operations of a save fail, runs another process's
// action just before one, or kills the process at one, through the file layer's hook.
#pragma once

#include <functional>

#include "files/fault_injection.h"

namespace morvane::files::fault {

// The exit code of a process killed by its fault plan, where no signal can kill it.
inline constexpr int kKilledExitCode = 137;

// The next `operation` fails with `error`: an errno value, or a Windows error code on Windows.
// Several operations may be planned to fail at once, each once.
void FailNext(Operation operation, int error);
// The process kills itself (SIGKILL, or an immediate exit where there is none) just before its
// `n`th operation, counted from 1.
void KillAt(int n);
// Runs `action` just before the next `operation`, as another process could act at that moment.
void RunBefore(Operation operation, std::function<void()> action);
// Whether a save under Wine replaces the file as on Windows, where the program updates it in place
// because a new file there cannot be given the old one's mode. On from the start of every program
// that links the plan, so that its suites prove the replacement under Wine too; a test of the
// program's own choice turns it off. Reset leaves it as it is.
void ReplaceUnderWine(bool replace);
void Reset();
// Operations run since the last Reset.
int Count();

}  // namespace morvane::files::fault
