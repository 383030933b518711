// The contract between the file layer's protocol and each system: the few calls the protocol makes,
// with one meaning on POSIX and on Win32. posix/ and win32/ each define exactly these.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "files/fault_injection.h"
#include "files/file_read.h"
#include "files/native_path.h"
#include "files/save_journal.h"
#include "files/write_result.h"

namespace morvane::files {

// An open file as the system gives it: a descriptor, or a handle. -1 is neither on either system
// (INVALID_HANDLE_VALUE is -1 too).
using SystemFile = std::intptr_t;
inline constexpr SystemFile kNoFile = -1;

// What the protocol needs to tell apart in a system's error (errno, or GetLastError() on Windows).
enum class ErrorKind {
    Other,
    NameTaken,  // something already has the name
    NoAccess,   // this user may not
    InUse,      // another program holds the file so that this may not be done now
    NotFound,   // the file or a folder on its way is missing
    TryAgain,   // interrupted, and to be tried again at once
};
ErrorKind KindOfError(int error);

// The reason for a system's error in the words that both systems give.
std::string ErrorText(int error);

// A failure with the reason for a system's error, marked where the system refused for lack of
// access.
WriteResult SystemFailure(int error);

// Closes the open file; false when the system reports a failure.
bool CloseFile(SystemFile file);

// An open file, closed when it goes.
class OpenFile {
public:
    explicit OpenFile(SystemFile file = kNoFile) : file_(file) {}
    ~OpenFile() { Reset(); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    OpenFile(OpenFile&& other) noexcept : file_(std::exchange(other.file_, kNoFile)) {}
    OpenFile& operator=(OpenFile&& other) noexcept {
        Reset(std::exchange(other.file_, kNoFile));
        return *this;
    }
    SystemFile get() const { return file_; }
    bool valid() const { return file_ != kNoFile; }
    void Reset(SystemFile file = kNoFile) {
        if (valid()) CloseFile(file_);
        file_ = file;
    }

private:
    SystemFile file_;
};

// What the protocol knows of an open file.
struct FileFacts {
    // The volume as a journal records it: on POSIX the file system's id from statfs where it has
    // one (a remount keeps it), else the device number; on Windows the volume's serial number.
    std::uint64_t volume = 0;
    std::uint64_t index = 0;  // the inode, or the file index on the volume
    std::uint64_t size = 0;
    std::uint64_t links = 0;
    bool plain = false;       // a regular file: not a link, a reparse point, a folder or a device
    std::uint32_t owner = 0;  // the owner's user id on POSIX; 0 on Windows, where none is needed
    FileStamp stamp;
};

// The facts of the open file; nullopt when the system cannot tell.
std::optional<FileFacts> FactsOf(SystemFile file);

// How the file that `path` names (links followed) stands now; nullopt when there is none or it
// cannot be looked at.
std::optional<FileStamp> CurrentStamp(const NativePath& path);

// The file that `path` finally names, every link (and, on Windows, junction) on the way followed,
// on POSIX each only where the kernel's protected-symlinks rule would let this user follow it:
// the path at which a save's journals and leftovers lie. nullopt when a link may not be followed;
// the path as given where nothing is there to follow.
std::optional<NativePath> FileThePathLeadsTo(const NativePath& path);

// The file at `path` itself (no link followed), opened only to be looked at: no access to its
// bytes, shared with every other program. Invalid when it cannot be; then `missing` tells whether
// nothing is there (a file that cannot be reached is not missing).
OpenFile OpenToLookAt(const NativePath& path, bool& missing);

// The regular file at `path`, opened to read and write its bytes whoever else holds it; invalid
// when it cannot be, or is not a regular file.
OpenFile OpenToPutBack(const NativePath& path);

// The replacement of a file.

// As FileThePathLeadsTo, with the reason in `why` where it gives nothing.
std::optional<NativePath> FileThePathLeadsTo(const NativePath& path, std::string& why);

// How the file at `path` (links followed) stands before a save: missing, or there, a regular file
// or not (a folder, a device), and read-only (no write bit on POSIX, the read-only attribute on
// Windows). Always the step ReadPermissions. The system's error, or 0.
struct SaveLook {
    bool missing = false;
    bool regular = false;
    bool readOnly = false;
};
int LookBeforeSaving(const NativePath& path, SaveLook& look);

// True when the name `path` itself is a symbolic link (on Windows any reparse point).
bool IsLink(const NativePath& path);

// The file at `path` opened to be saved: its bytes read as well as written, shared with every
// other program, whatever it is (FactsOf tells a regular file). Always the step OpenExisting: the
// opening of the file the save keeps, before a save, or again after a replacement gave way. The
// system's error, or 0.
int OpenToSave(const NativePath& path, OpenFile& file);

// True when a new file can be given the old one's permissions: always on POSIX; on Windows not
// under Wine, which maps an access list set on a new file to mode bits of its own (0775 from
// 0600), unless a test asks for the replacement there (fault::replaceWherePermissionsAreLost).
bool NewFilesTakeOldPermissions();

// A replacement's temporary file while it lives: its open file, held so that no other save and no
// clean-up can take it (a lock on POSIX, a handle that shares only reading on Windows), and the
// name it has, empty while it has none.
struct Temporary {
    SystemFile file = kNoFile;
    NativePath name;
};

// Makes the temporary file of a replacement: on POSIX without a name where the file system allows
// (O_TMPFILE, with /proc to link it later), else, as on Windows, under `name`, refused where
// something has that name (NameTaken). Always the step CreateTemporary. The system's error, or 0.
int MakeTemporary(const NativePath& name, Temporary& temporary);

// Holds the temporary just made so that no other save and no clean-up can take it until it is
// closed: on POSIX its lock, then the look that its name (if any) is still it, TryAgain where a
// clean-up removed the name first; on Windows its handle holds it from its creation on. Always
// the step LockTemporary. The system's error, or 0.
int HoldTemporary(Temporary& temporary);

// What a new file is given of the old one besides its bytes, around the writes.
struct NewFileIdentity {
    std::uint32_t mode = 0;    // POSIX: the permission and set-id bits; Windows: the attributes
    std::int64_t created = 0;  // Windows: the creation time, 0 for the time of the save
};

// The identity of a file made from nothing: on POSIX 0666 less the umask, on Windows plain.
NewFileIdentity IdentityOfANewFile();

// Gives the temporary, before the writes, what it must have of the old file `old` at `target`
// before its bytes (POSIX the owner and group, whose change clears set-id bits; Windows the access
// list, protected or inherited as the old one's), and settles the rest into `identity`. False,
// before anything of the file changed, where the new file could not have all of it (another
// owner, named streams, an attribute of the storage): the file is then updated in place. On
// Windows the old file is let go once read, so that no program that renames its own file over the
// name meanwhile is refused for it. Always the step CopyAttributes.
bool GiveIdentityBeforeWrites(OpenFile& old, const NativePath& target, SystemFile temporary,
                              NewFileIdentity& identity);

// Gives the temporary, after its last write, the rest: on POSIX the extended attributes of `old`
// (ACLs among them; a write clears file capabilities), those of the folder's default taken away,
// then the mode (a write clears set-id bits); on Windows the attributes and creation time (a
// write may set the archive bit). `old` is kNoFile for a file made from nothing, and on Windows.
// `unkept` is set where an attribute cannot be given: nothing of the file has changed, and it is
// updated in place. Always the step SetPermissions. The system's error, or 0. A crash between
// the two parts leaves the temporary under its writing name, which a start removes: only one
// given its complete name after both is ever put in a file's place.
int GiveIdentityAfterWrites(SystemFile old, SystemFile temporary, const NewFileIdentity& identity,
                            bool& unkept);

// Gives the temporary, its bytes flushed, the name `complete`, refused where something has it
// (NameTaken): on POSIX a link of the unnamed file, or the rename of its writing name; on Windows
// the rename by its handle. A crash leaves the one name or the other, never both. Always the step
// LinkTemporary. The system's error, or 0.
int NameTemporary(Temporary& temporary, const NativePath& complete);

// True when `path` itself (not a link to it) still names a file that stands as `expected` says,
// and so does the open file `held` where one is given: the last look before a file is replaced or
// overwritten, since another program may have put a file of its own in its place meanwhile.
bool StillNamesFile(const NativePath& path, SystemFile held, const FileStamp& expected);

// Puts the named temporary in the place of `target` in one step: over the file there where
// `mayReplace`, else refused where one has appeared (NameTaken). On POSIX one rename (or, where
// the file system refuses a rename that replaces nothing, a link and the removal of the old
// name). On Windows the rename by the temporary's handle, tried again for a moment while another
// program refuses it; `heldOpen` is set where another program holds the old file open, so that
// Windows renames nothing over it while its holder's sharing still lets it be written in place.
// A file held without sharing its deletion is told as a file in use. A crash in either leaves the
// old file or the new one under the name, and the temporary under its complete name until the
// rename, which PutRightTemporaries removes or, where the file is missing, puts in its place.
// Always the step Rename. The system's error, or 0; the temporary then has no name of its own.
int ReplaceByTemporary(Temporary& temporary, const NativePath& target, bool mayReplace,
                       bool& heldOpen);

// Gives up the temporary: its name (if any) removed, while it is still held, and it is closed.
void GiveUpTemporary(Temporary& temporary);

// What lies under a journal's name, where it may be Morvane's: a regular file of one link, on
// POSIX owned by this user, root, or someone who may write the journalled file (`of`, invalid
// when there is none) anyway. `held` tells that a running save holds it (on POSIX its lock, on
// Windows its handle that shares no writing); otherwise this look holds it so, and no save can
// take it until it is removed or closed. `file` is invalid when this user may not read it, and
// `unreadableBy` then names its owner (POSIX only: on Windows such a journal is not found).
struct FoundJournal {
    OpenFile file;
    FileFacts facts;
    bool held = false;
    std::string unreadableBy;
};
std::optional<FoundJournal> FindJournal(const NativePath& path, SystemFile of);

// True when the open file `file` came into being after `journal` was last written: another file,
// given the number of the one the journal is about. Only where the file system keeps a birth time
// (on Windows a reused file index has another sequence number, and this is never true).
bool BornAfter(SystemFile file, const FileStamp& journal);

// True when the journal is about the file that `file` describes. On POSIX its inode alone: a
// remount changes many file systems' device numbers, and the journal's head and lengths tell
// another file on another volume apart. On Windows its volume and file index.
bool IsTheJournalledFile(const FileFacts& file, const SaveJournal& journal);

// A leftover temporary file at `path` that no running save holds (a save holds its own from its
// creation to its end: a lock on POSIX, a handle that shares nothing on Windows), a regular file
// of one link, opened and held so that no save can take it meanwhile; invalid otherwise.
OpenFile OpenUnheldLeftover(const NativePath& path);

// Removes the file at `path` that `file` (from FindJournal, not held, or OpenUnheldLeftover) is,
// while this holds it: on POSIX at once, on Windows once `file` is closed.
void RemoveHeld(SystemFile file, const NativePath& path);

// Gives the held leftover `file` at `from` the name `to` in the same folder, in one step, refused
// where `to` exists; a crash leaves one name or the other. False when it was not moved.
bool MoveHeldInto(SystemFile file, const NativePath& from, const NativePath& to);

// `length` bytes from `offset` on; false when they cannot all be read.
bool ReadAt(SystemFile file, std::uint64_t offset, std::size_t length, std::string& out);

// The calls below that take a `step` are, given one, that step of a save, and run under the fault
// plan (fault_injection.h): each write of at most 64 KiB, or the one call.

// Writes the pieces from `offset` on; the system's error of the first failure, or 0.
int WriteAt(SystemFile file, std::uint64_t offset, std::span<const std::string_view> pieces,
            std::optional<fault::Operation> step = std::nullopt);

// Sets the file's length, cutting or extending it; the system's error, or 0.
int SetLength(SystemFile file, std::uint64_t length,
              std::optional<fault::Operation> step = std::nullopt);

// Makes the file's bytes durable; the system's error, or 0.
int FlushFile(SystemFile file, std::optional<fault::Operation> step = std::nullopt);

// Makes the folder's entries durable: a name just made or moved there survives a power cut. The
// system's error, or 0 where the file system keeps no such order. Always under the fault plan, as
// the step FlushDirectory.
int FlushFolder(const NativePath& folder);

// What a write takes from a file, to be given back after the last one: on POSIX its set-id bits,
// which the kernel clears when the writer lacks CAP_FSETID, and its file capabilities, which it
// clears for every writer; nothing on Windows. As the file has it now, with what the journal of
// `writer` (a user id, 0 on Windows) recorded before its save's first write and that user could
// have set: set-id bits from the file's owner or root, capabilities from root.
struct TakenByWrites {
    std::uint32_t mode = 0;
    std::uint32_t owner = 0;
    std::string capability;
};
TakenByWrites TakenBySave(SystemFile file, const SaveJournal& journal, std::uint32_t writer);

// Gives back what the writes took, as far as this user may; each part tried whatever became of
// the other. The system's error of the first part that failed, or 0.
int GiveBack(SystemFile file, const TakenByWrites& taken);

// The journal of a save in place.

// The user this process writes as, as a journal records its writer: the effective user id on
// POSIX; 0 on Windows, where none is needed.
std::uint32_t ThisUser();

// True once a change made now would be dated later than `changed` (a stamp's time, in its units)
// by the clock that the file system dates files by: on POSIX the coarse real-time clock that the
// kernel stamps files with; on Windows the system time more than one tick past it, since Windows
// dates files by its own tick and Wine by the coarser one of its Linux.
bool ClockIsPast(std::int64_t changed);

// The system's error for a wait that ran out: ETIMEDOUT; ERROR_TIMEOUT on Windows.
int TimeoutError();

// Sets the open file's time of last write to now: on POSIX futimens (both times, which moves its
// change time too); on Windows SetFileTime of the last write alone. The system's error, or 0.
int TouchWriteTime(SystemFile file);

// True when this user may make a new file in the folder: on POSIX
// some write bit set and access(W_OK | X_OK) granted, so that what grants nobody write counts as
// closed even for root; on Windows the folder opens for adding a file.
bool FolderTakesNewFiles(const NativePath& folder);

// True when something that cannot be a journal of the open file `of` holds the name `path`: on
// POSIX anything but a regular file of one link that nobody but its owner may write, owned by
// this user, root, or someone who may write `of` anyway; on Windows a folder, a link or another
// reparse point, or a file of more than one link. False when nothing is there, or nothing this
// user can look at.
bool SomethingForeignAt(const NativePath& path, SystemFile of);

// Makes the folder where it is missing, for this user alone (0700 on POSIX, with the folders above
// it that are missing; on Windows the access that its parent, the user's own, gives), each new
// folder's entry flushed into its parent under the fault plan as FlushDirectory. 0 where it is
// there already; the system's error otherwise. A crash leaves it missing, made, or made durably.
int MakeOwnFolderDurably(const NativePath& folder);

// Creates the journal at `path` into `journal`, refused where anything (a link included) has the
// name, and holds it from then on so that no recovery or other save takes it: on POSIX an
// exclusive flock, and readable by whom `of` is readable (0600 with `of`'s read bits for group and
// others); on Windows a hidden file whose handle shares only its reading, so that a read that meets
// it can read the old bytes it holds. Runs under the fault plan as CreateJournal. The system's
// error, or 0; on failure nothing of this call's is left at `path`. A kind TryAgain (POSIX only)
// says that a recovery took the new, empty file for a torn journal and removed it before the lock:
// the name is free again. A crash leaves no file or an empty one, unheld.
int CreateJournalFile(const NativePath& path, SystemFile of, OpenFile& journal);

// Removes the journal at `path` that this save created and holds as `journal`, and lets it go, as
// the given step of the fault plan: on POSIX its name goes while it is still locked, so that no
// recovery finds it unheld meanwhile, and it is closed after; on Windows it is closed first (its
// handle shares no deletion), then its name goes. The system's error, or 0; it is let go either
// way. A crash leaves the journal whole (on Windows unheld for a moment before it goes) or gone.
int RemoveJournalFile(OpenFile& journal, const NativePath& path,
                      std::optional<fault::Operation> step = std::nullopt);

// Why what the writes take (TakenBySave) could not be given back after the last one, checked
// before anything is written; empty when it can. On POSIX set-id bits are only the owner's (or
// root's) to set, file capabilities only a holder of CAP_SETFCAP's, which setting them to what
// they are shows (this moves the file's change time). On Windows writes take nothing: always empty.
std::string WhyTakenCannotBeGivenBack(SystemFile file, const TakenByWrites& taken);

}  // namespace morvane::files
