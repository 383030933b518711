// The operations of a save, and the seam through which a test makes one fail or kills the
// process at one.
#pragma once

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

// Where a test's fault plan hooks in: each operation asks it first for the error it is to fail
// with, or 0. The program sets none, and every operation runs.
using Hook = int (*)(Operation operation);
inline Hook hook = nullptr;
inline int Inject(Operation operation) { return hook ? hook(operation) : 0; }

// Where a test makes a save replace the file on a system that cannot give a new file the old one's
// permissions (Wine), so that the replacement is proven there too. The program leaves it false.
inline bool replaceWherePermissionsAreLost = false;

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
