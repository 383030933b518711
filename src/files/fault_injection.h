// The operations of a save, and the seam through which a test makes one fail or kills the
// process at one.
#pragma once

#include <optional>
#include <type_traits>

namespace morvane::files::fault {

enum class Operation {
    // Both ways: looking at the file and opening it.
    ReadPermissions,
    OpenExisting,
    // Replacement: a temporary file given the old one's owner, mode and attributes, then renamed.
    CreateTemporary,
    // POSIX only: the lock of a temporary that got its name at once. Windows makes and holds it
    // in the one call of CreateTemporary.
    LockTemporary,
    // After the last write: the mode on POSIX; the attributes and creation time on Windows.
    SetPermissions,
    // What the new file takes of the old one besides its bytes: the extended attributes (ACLs
    // among them) on POSIX, after the writes; the access list on Windows, before them.
    CopyAttributes,
    Write,
    Flush,
    // The complete name: on POSIX the link of the unnamed file (nothing where it had a name at
    // once); on Windows the rename from the writing name.
    LinkTemporary,
    Rename,
    // The temporary's close: before the folder's flush on POSIX, after it on Windows.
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
