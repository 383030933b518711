// In test builds, makes chosen operations of the write path fail, or kills the process at one.
#pragma once

#include <functional>
#include <type_traits>

namespace morvane::files::fault {

enum class Operation {
    // Both ways: looking at the file and opening it.
    ReadPermissions,
    OpenExisting,
    // Replacement: a temporary file given the old one's owner, mode and attributes, then renamed.
    CreateTemporary,
    LockTemporary,
    SetPermissions,
    CopyAttributes,
    Write,
    Flush,
    LinkTemporary,
    Rename,
    Close,
    FlushDirectory,
    // Update in place: the journal first, then the file's changed tail.
    ReadOldBytes,
    CreateJournal,
    WriteJournal,
    FlushJournal,
    WriteInPlace,
    Truncate,
    FlushInPlace,
    RemoveJournal,
};

// The exit code of a process killed by its fault plan, where no signal can kill it.
inline constexpr int kKilledExitCode = 137;

#ifdef MORVANE_FAULT_INJECTION
// The next `operation` fails with `error`: an errno value, or a Windows error code on Windows.
// Several operations may be planned to fail at once, each once.
void FailNext(Operation operation, int error);
// The process kills itself (SIGKILL, or an immediate exit where there is none) just before its
// `n`th operation, counted from 1.
void KillAt(int n);
// Runs `action` just before the next `operation`, as another process could act at that moment.
void RunBefore(Operation operation, std::function<void()> action);
void Reset();
// Operations run since the last Reset.
int Count();
// Called before each operation: the error it is to fail with, or 0.
int Inject(Operation operation);
#else
inline int Inject(Operation) { return 0; }
#endif

// The system's error of the call that just failed: errno, or GetLastError() on Windows.
int LastSystemError();

// Runs one operation of a save under the fault plan: the error it is planned to fail with, else
// the call's own. A call that gives a bool fails with the system's last error; one that gives an
// error code gives its own, 0 for success.
template <typename Call>
int Attempt(Operation operation, Call call) {
    if (const int injected = Inject(operation)) return injected;
    if constexpr (std::is_same_v<std::invoke_result_t<Call>, bool>) {
        return call() ? 0 : LastSystemError();
    } else {
        return static_cast<int>(call());
    }
}

}  // namespace morvane::files::fault
