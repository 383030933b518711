// The operations of a save, and the seam through which a test makes one fail or kills the
// process at one.
#pragma once

#include <optional>
#include <type_traits>

namespace morvane::files::fault {

enum class Operation {
    // Both ways: looking at the file, and opening it (again too, after a replacement gave way).
    ReadPermissions,
    OpenExisting,
    // Replacement: a temporary file made (without a name where the system allows, else under its
    // writing name), then held so that no other save or clean-up takes it (a lock on POSIX; on
    // Windows the handle made holds it, and the step asks the plan only).
    CreateTemporary,
    LockTemporary,
    // After the last write: the extended attributes and the mode on POSIX, the attributes and
    // creation time on Windows.
    SetPermissions,
    // What the new file is given of the old one before the writes: the owner and group on POSIX,
    // the access list on Windows. A failure gives way to the update in place.
    CopyAttributes,
    Write,
    Flush,
    // The complete name, given to the flushed file: the link of an unnamed one on POSIX, else the
    // rename from its writing name.
    LinkTemporary,
    Rename,
    // After the rename and the folder's flush: the temporary's close.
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
// with, or 0 (it may also run another process's action first, or end the process there). The
// program sets none, and every operation runs.
using Hook = int (*)(Operation operation);
inline Hook hook = nullptr;

// Where a test makes a save replace the file on a system that cannot give a new file the old one's
// permissions (Wine), so that the replacement is proven there too. The program leaves it false.
inline bool replaceWherePermissionsAreLost = false;

// The system's error of the call that just failed: errno, or GetLastError() on Windows.
int LastSystemError();

// The one way into the fault plan: runs one operation of a save under it, and gives the error it
// is planned to fail with (the call then not made), else the call's own. A call that gives a bool
// fails with the system's last error; one that gives an error code gives its own, 0 for success.
// A call given no operation is no step of a save, and runs outside the plan.
template <typename Call>
int Attempt(std::optional<Operation> operation, Call call) {
    if (const int injected = operation && hook ? hook(*operation) : 0) return injected;
    if constexpr (std::is_same_v<std::invoke_result_t<Call>, bool>) {
        return call() ? 0 : LastSystemError();
    } else {
        return static_cast<int>(call());
    }
}

}  // namespace morvane::files::fault
