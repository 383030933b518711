// The save in place, the same on every system: the journal of the overwritten bytes made durable
// where every start that reaches the file finds it, then the file's changed tail.
#include "files/save_in_place.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "files/reasons.h"
#include "files/save_journal.h"
#include "files/save_names.h"
#include "files/save_recovery.h"

namespace morvane::files {
namespace {

using fault::Operation;
using std::chrono::milliseconds;

// Whether the error is a journal in the way: a name another save holds, or took back meanwhile.
bool InTheWay(int error) {
    const ErrorKind kind = KindOfError(error);
    return kind == ErrorKind::NameTaken || kind == ErrorKind::TryAgain;
}

// The journal file while the save needs it, held all along so that no other process's recovery
// replays or removes it; removed when the save is given up before the file changed. Once the file
// has begun to change it is only removed when the file holds either whole state again.
class Journal {
public:
    Journal() = default;
    ~Journal() {
        if (!keep_) GiveUp();
    }
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // The system's error of making the journal at `path` durable, its name included, or 0. What
    // was written of it goes at once on a failure: the save may try another place.
    int Write(const NativePath& path, const JournalBytes& bytes, SystemFile file) {
        WaitPastTheChangeOf(file);
        // Between its creation and its hold, a recovery may have taken the empty file for a torn
        // journal and removed it: then the name is free again, and is taken anew. Only a start
        // that keeps coming in between makes the save give up.
        int error = 0;
        for (int attempt = 0; attempt < 8; ++attempt) {
            error = CreateJournalFile(path, file, file_);
            if (KindOfError(error) != ErrorKind::TryAgain) break;
        }
        if (error) return error;  // nothing of ours is there, maybe another save's journal
        path_ = path;
        keep_ = false;
        error = DateAfter(file);
        if (!error) error = WriteAt(file_.get(), 0, bytes.pieces(), Operation::WriteJournal);
        if (!error) error = FlushFile(file_.get(), Operation::FlushJournal);
        // A journal whose name a power cut could take would be lost with it.
        if (!error) error = FlushFolder(FolderOf(path));
        if (error) GiveUp();
        return error;
    }
    void KeepForRecovery() { keep_ = true; }
    // Done with: the file holds one whole state. Left for the next start when it cannot go.
    void Remove() {
        keep_ = true;
        RemoveJournalFile(file_, path_, Operation::RemoveJournal);
    }

private:
    // Makes the journal's time of last write later than the file's last change, so that whatever a
    // crash leaves of the journal from now on proves the file untouched, until the file's first
    // write moves its change time past it. A change within the clock's last tick is waited out.
    // A journal made within a tick of the file's last change could carry that change's time: the
    // clock is let pass it first, so that even the empty journal a crash may leave right after its
    // creation is dated after the file.
    static void WaitPastTheChangeOf(SystemFile file) {
        const auto facts = FactsOf(file);
        if (!facts) return;
        for (int attempt = 0; attempt < 100 && !ClockIsPast(facts->stamp.changed); ++attempt) {
            Pause(milliseconds(1));
        }
    }

    int DateAfter(SystemFile file) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const auto journal = FactsOf(file_.get());
            const auto changed = journal ? FactsOf(file) : std::nullopt;
            if (!changed) return fault::LastSystemError();
            if (UntouchedByItsSave(changed->stamp, journal->stamp)) return 0;
            Pause(milliseconds(1));
            if (const int error = TouchWriteTime(file_.get())) return error;
        }
        return TimeoutError();
    }

    void GiveUp() {
        keep_ = true;
        if (file_.valid()) RemoveJournalFile(file_, path_);
    }

    NativePath path_;
    OpenFile file_;
    bool keep_ = true;
};

// Writes the journal of `file` (at `target`, as `facts` describes it) where any start that reaches
// the file finds it; the system's error, with a reason where the error alone would mislead. A file
// of one link is only reached through its folder, so its journal goes beside it where the folder
// takes new files and the name is free of anything foreign. A file of more links, or one whose
// folder takes no journal, has it in the state directory, named by the file's identity; failing
// that, it goes beside this name where it can.
int WriteJournal(Journal& journal, const NativePath& target, SystemFile file,
                 const FileFacts& facts, const JournalBytes& bytes, std::string& why) {
    const NativePath beside = JournalBeside(target);
    const bool folderTakesIt = FolderTakesNewFiles(FolderOf(target));
    const bool besideForeign = SomethingForeignAt(beside, file);
    bool besideFree = folderTakesIt && !besideForeign;
    if (facts.links == 1 && besideFree) {
        const int error = journal.Write(beside, bytes, file);
        // A folder that let the look through but refuses the file sends it to the state directory.
        if (KindOfError(error) != ErrorKind::NoAccess) return error;
        besideFree = false;
    }
    const NativePath state = StateDirectory();
    // A journal in a folder whose own entry a power cut could take would be lost with it.
    if (const int error = MakeOwnFolderDurably(state)) {
        if (besideFree) return journal.Write(beside, bytes, file);
        why = "Morvane's state directory, " + state.utf8() +
              ", where the journal of a save in place goes, cannot be made: " + ErrorText(error);
        return error;
    }
    const NativePath inState = JournalInStateDirectory(facts.volume, facts.index);
    const int error = journal.Write(inState, bytes, file);
    const ErrorKind kind = KindOfError(error);
    if (kind == ErrorKind::NameTaken && SomethingForeignAt(inState, file)) {
        why = "the name that its journal needs, " + inState.utf8() +
              ", is taken by something that is not Morvane's";
    }
    // A state directory of another user's, as one made by a command run with sudo leaves it, or
    // one that went meanwhile.
    if (kind == ErrorKind::NoAccess || kind == ErrorKind::NotFound) {
        if (besideFree) return journal.Write(beside, bytes, file);
        why = folderTakesIt && besideForeign
                  ? "the name that its journal needs, " + beside.utf8() +
                        ", is taken by something that is not Morvane's"
                  : "Morvane's state directory, " + state.utf8() +
                        ", where the journal of a save in place goes, cannot be written: " +
                        ErrorText(error);
    }
    return error;
}

}  // namespace

WriteResult UpdateInPlace(const NativePath& target, SystemFile file, const FileFacts& facts,
                          std::span<const std::string_view> pieces) {
    SaveJournal journal;
    journal.target = JournalTarget(target);
    journal.volume = facts.volume;
    journal.fileId = facts.index;
    journal.oldLength = facts.size;
    journal.newLength = TotalSize(pieces);
    std::string buffer;
    const ReadFileBytes read = [&](std::uint64_t offset,
                                   std::size_t length) -> std::optional<std::string_view> {
        if (!ReadAt(file, offset, length, buffer)) return std::nullopt;
        return buffer;
    };
    int error = fault::Attempt(Operation::ReadOldBytes, [&] {
        const auto difference = FirstDifference(read, journal.oldLength, pieces);
        if (!difference) return false;
        journal.offset = difference->offset;
        journal.headDigest = difference->headDigest;
        return ReadAt(file, journal.offset,
                      static_cast<std::size_t>(journal.oldLength - journal.offset),
                      journal.oldTail);
    });
    // A file cut since the save opened it is read again by the caller, who saves what remains.
    if (error == kChangedWhileRead) return FileChangedFailure();
    if (error) return SystemFailure(error);
    if (journal.offset == journal.newLength && journal.newLength == journal.oldLength) {
        return WriteResult::Success();
    }
    // What the writes take, as the file has it now (a journal that records nothing yet adds
    // nothing): a crash after the first write leaves the file without it, and the journal gives it
    // back.
    const TakenByWrites taken = TakenBySave(file, SaveJournal{}, ThisUser());
    if (std::string why = WhyTakenCannotBeGivenBack(file, taken); !why.empty()) {
        return WriteResult::Failure(why);
    }
    journal.mode = taken.mode;
    journal.capability = taken.capability;
    // Trying what the writes take moves the change time: the last look before the overwrite
    // expects the file as it was opened in all else.
    FileStamp expected = facts.stamp;
    const auto tried = FactsOf(file);
    if (!tried) return SystemFailure(fault::LastSystemError());
    expected.changed = tried->stamp.changed;
    const std::vector<std::string_view> tail = TailOf(pieces, journal.offset);
    journal.newTailDigest = DigestOf(tail);

    Journal journalFile;
    std::string why;
    const JournalBytes journalBytes = EncodeJournal(journal, tail);
    // A journal in the way may be one that a start holds for a moment, or one a save left as it
    // ended: put right and tried again; one that a running save holds is waited for, a while.
    const auto deadline = Now() + kJournalWait;
    while ((error = WriteJournal(journalFile, target, file, facts, journalBytes, why)) &&
           InTheWay(error) && why.empty() && Now() < deadline) {
        ReplayJournals(target);
        Pause(milliseconds(10));
    }
    if (!why.empty()) return WriteResult::Failure(why);
    if (InTheWay(error)) return WriteResult::Failure(kSaveUnderWay);
    if (error) return SystemFailure(error);
    // The journal's flush took long enough for another program to save meanwhile, by a rename of
    // its own over the name or by a write: a last look, before the file's first byte changes,
    // keeps its work.
    if (!StillNamesFile(target, file, expected)) return FileChangedFailure();
    error = WriteAt(file, journal.offset, tail, Operation::WriteInPlace);
    if (!error) error = SetLength(file, journal.newLength, Operation::Truncate);
    if (!error) error = GiveBack(file, taken);
    if (!error) error = FlushFile(file, Operation::FlushInPlace);
    if (error) {
        if (!PutBack(file, journal, ThisUser())) journalFile.KeepForRecovery();
        GiveBack(file, taken);
        return SystemFailure(error);
    }
    journalFile.Remove();
    return WriteResult::Success();
}

}  // namespace morvane::files
