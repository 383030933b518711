// A save, the same on every system: the choice between replacing the file and updating it in
// place, and the replacement itself, which gives the new file everything the old one had.
#include <chrono>
#include <utility>

#include "files/file_primitives.h"
#include "files/file_system.h"
#include "files/reasons.h"
#include "files/replacement.h"
#include "files/save_in_place.h"
#include "files/save_names.h"
#include "files/save_recovery.h"

namespace morvane::files {
namespace {

using fault::Operation;

// Takes a save's fixed name by `take` (0, or the system's error: of the kind NameTaken where the
// name is taken, TryAgain where it is to be tried again at once): a name that a crash left is
// removed, and one that another running save holds is waited for, a while. The error, of the kind
// NameTaken when the name stays taken.
template <typename Take>
int TakeName(const NativePath& name, Take take) {
    const auto deadline = Now() + kJournalWait;
    for (int attempt = 0;; ++attempt) {
        const int error = take();
        if (error == 0) return 0;
        const ErrorKind kind = KindOfError(error);
        if (kind == ErrorKind::TryAgain && attempt < 100) continue;
        if (kind != ErrorKind::NameTaken) return error;
        RemoveUnheldLeftover(name);
        if (Now() >= deadline) return error;
        if (attempt > 0) Pause(std::chrono::milliseconds(10));
    }
}

// The temporary file of a replacement, given up unless it took the file's place. Its names are
// those of save_names.h, which a start looks up, and it is held while it lives, so that a start
// can tell a leftover from a file that another save still writes.
class TemporaryFile {
public:
    explicit TemporaryFile(const NativePath& target)
        : writing_(WritingTemporary(target)), complete_(CompleteTemporary(target)) {
        error_ = TakeName(writing_, [&] {
            if (const int error = MakeTemporary(writing_, temp_)) return error;
            const int error = HoldTemporary(temp_);
            if (error == 0) return 0;
            // Let go, it is an unheld leftover: removed unless another save has the name now or a
            // clean-up took it first.
            const bool named = !temp_.name.empty();
            CloseFile(std::exchange(temp_.file, kNoFile));
            temp_.name = NativePath();
            if (named && KindOfError(error) != ErrorKind::TryAgain) RemoveUnheldLeftover(writing_);
            return error;
        });
    }
    ~TemporaryFile() {
        if (temp_.file != kNoFile) GiveUpTemporary(temp_);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    SystemFile file() const { return temp_.file; }
    int error() const { return error_; }

    // Gives the flushed file its complete name, over what a crash left there.
    int Name() {
        return TakeName(complete_, [&] { return NameTemporary(temp_, complete_); });
    }
    int RenameOver(const NativePath& target, bool mayReplace, bool& heldOpen) {
        return ReplaceByTemporary(temp_, target, mayReplace, heldOpen);
    }
    // In the file's place: closed, and no longer to be given up.
    void Close() {
        const SystemFile file = std::exchange(temp_.file, kNoFile);
        bool closed = false;
        fault::Attempt(Operation::Close, [&] {
            closed = true;
            return CloseFile(file);
        });
        if (!closed) CloseFile(file);
    }

private:
    NativePath writing_;
    NativePath complete_;
    Temporary temp_;
    int error_ = 0;
};

// True when the file the text was made from has not changed since it was read: the save's own
// open file is asked, where it still holds the file read.
bool SourceUnchanged(const SaveBasis& basis, const OpenFile& old) {
    if (!old.valid() || basis.expect != SaveBasis::Expect::SameFile) return true;
    const auto facts = FactsOf(old.get());
    return facts && facts->stamp == basis.stamp;
}

// Replaces the file at `target` by a new one renamed over it, with everything the old one had;
// `old` is the old file, open, as `asOpened` says it stood then, or invalid where there is none.
// The old file may be let go on the way (see GiveIdentityBeforeWrites).
Replacement Replace(const NativePath& target, OpenFile& old, const FileStamp& asOpened,
                    std::span<const std::string_view> pieces, const SaveBasis& basis) {
    const bool replacing = old.valid();
    TemporaryFile temp(target);
    // A name that another save keeps taken: that save is under way.
    const auto failure = [](int error) {
        return KindOfError(error) == ErrorKind::NameTaken ? WriteResult::Failure(kSaveUnderWay)
                                                          : SystemFailure(error);
    };
    if (temp.file() == kNoFile) {
        // A folder that refuses new files while the file itself may be written: common for a
        // program folder where only the settings file was made writable.
        if (replacing && KindOfError(temp.error()) == ErrorKind::NoAccess) {
            return UpdateInPlaceInstead();
        }
        return Replaced(failure(temp.error()));
    }
    NewFileIdentity identity = replacing ? NewFileIdentity{} : IdentityOfANewFile();
    if (replacing && !GiveIdentityBeforeWrites(old, target, temp.file(), identity)) {
        return UpdateInPlaceInstead();
    }
    int error = WriteAt(temp.file(), 0, pieces, Operation::Write);
    // Another program cut or rewrote the file meanwhile: the copy is not what the text meant.
    if (error == 0 && !SourceUnchanged(basis, old)) return Replaced(FileChangedFailure());
    if (error) return Replaced(SystemFailure(error));
    bool unkept = false;
    error = GiveIdentityAfterWrites(old.get(), temp.file(), identity, unkept);
    if (unkept) return UpdateInPlaceInstead();
    if (error) return Replaced(SystemFailure(error));
    if ((error = FlushFile(temp.file(), Operation::Flush))) return Replaced(SystemFailure(error));
    if ((error = temp.Name())) return Replaced(failure(error));
    // The flush took long enough for another program to save meanwhile, by a rename of its own
    // over the name or by a write: a last look just before the rename keeps its file.
    if (replacing &&
        (!StillNamesFile(target, old.get(), asOpened) || !SourceUnchanged(basis, old))) {
        return Replaced(FileChangedFailure());
    }
    bool heldOpen = false;
    if ((error = temp.RenameOver(target, replacing, heldOpen))) {
        // The save was made from the file's absence: what another program wrote since is kept,
        // and read for the next attempt.
        if (!replacing && KindOfError(error) == ErrorKind::NameTaken) {
            return Replaced(FileChangedFailure());
        }
        // A file that another program holds open may still be written in place, as its holder's
        // sharing allows.
        if (replacing && heldOpen) return UpdateInPlaceInstead();
        return Replaced(SystemFailure(error));
    }
    // The new file is in place with its bytes flushed: neither a folder that cannot be flushed nor
    // a failed close makes the save undone.
    FlushFolder(FolderOf(target));
    temp.Close();
    return Replaced(WriteResult::Success());
}

// The file to save at `target`, open for reading and writing into `file` (a file that cannot be
// read is never overwritten), with its facts; `missing` set where there is none. A failure, with
// the reason, where it cannot be saved.
WriteResult OpenToSaveIt(const NativePath& given, const NativePath& target, OpenFile& file,
                         FileFacts& facts, bool& missing) {
    SaveLook look;
    if (const int error = LookBeforeSaving(target, look)) return SystemFailure(error);
    missing = look.missing;
    if (missing) return WriteResult::Success();
    if (!look.regular) return WriteResult::Failure(kNotARegularFile);
    if (look.readOnly) return WriteResult::Failure(kReadOnlyFile);
    if (const int error = OpenToSave(target, file)) {
        if (KindOfError(error) == ErrorKind::NotFound && IsLink(given)) {
            return WriteResult::Failure(kDanglingLink);
        }
        return SystemFailure(error);
    }
    const auto opened = FactsOf(file.get());
    if (!opened) return SystemFailure(fault::LastSystemError());
    if (!opened->plain) return WriteResult::Failure(kNotARegularFile);
    facts = *opened;
    return WriteResult::Success();
}

// True when the file that `facts` describes (nullptr: none) is the one the save's text was made
// from, as it was then.
bool AsRead(const SaveBasis& basis, const FileFacts* facts) {
    switch (basis.expect) {
        case SaveBasis::Expect::Anything:
            return true;
        case SaveBasis::Expect::NoFile:
            return facts == nullptr;
        case SaveBasis::Expect::SameFile:
            return facts && facts->stamp == basis.stamp;
    }
    return false;
}

}  // namespace

WriteResult SaveFile(const NativePath& path, std::span<const std::string_view> pieces,
                     const SaveBasis& basis) {
    // A symbolic link (or junction) on the way is followed: the file it leads to is saved under
    // its own name in its own folder, and the link stays a link.
    std::string why;
    const auto target = FileThePathLeadsTo(path, why);
    if (!target) return WriteResult::Failure(why);
    const NativePath folder = FolderOf(*target);

    OpenFile old;
    FileFacts facts;
    bool missing = false;
    if (WriteResult opened = OpenToSaveIt(path, *target, old, facts, missing); !opened) {
        return opened;
    }
    if (!missing) {
        if (std::string blocked = WhyAJournalIsInTheWay(*target, old.get(), facts);
            !blocked.empty()) {
            return WriteResult::Failure(blocked);
        }
    }
    // Created, replaced or rewritten by another program since it was read: the text made from what
    // was read would undo that program's work.
    if (!AsRead(basis, missing ? nullptr : &facts)) return FileChangedFailure();
    const bool folderTakesFiles = FolderTakesNewFiles(folder);
    if (missing) {
        // A link whose file is gone makes that file, where its folder takes one; where it does
        // not, the link is what the person has to see to.
        if (!folderTakesFiles) {
            WriteResult refused =
                WriteResult::Failure(IsLink(path) ? kDanglingLink : kReadOnlyDirectory);
            refused.accessDenied = true;
            return refused;
        }
        RemoveTemporariesOfEarlierVersions(*target);
        return Replace(*target, old, facts.stamp, pieces, basis).result;
    }
    // A second link would keep the old bytes, a folder that takes no new file leaves nothing to
    // rename, and a new file that would not get the old one's permissions changes what the file
    // is: each is updated in place. Otherwise the replacement tells whether it can keep
    // everything.
    if (facts.links == 1 && folderTakesFiles && NewFilesTakeOldPermissions()) {
        RemoveTemporariesOfEarlierVersions(*target);
        Replacement replaced = Replace(*target, old, facts.stamp, pieces, basis);
        if (!replaced.updateInPlace) return replaced.result;
        // A replacement that gave way after it let the file go opens it again, and it must still
        // be the file that was read.
        if (!old.valid()) {
            if (const int error = OpenToSave(*target, old)) return SystemFailure(error);
            const auto again = FactsOf(old.get());
            if (!again || again->stamp != facts.stamp) return FileChangedFailure();
        }
    }
    return UpdateInPlace(*target, old.get(), facts, pieces);
}

}  // namespace morvane::files
