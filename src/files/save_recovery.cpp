// Recovery after a crash, the same on every system: journals replayed or kept, leftover temporary
// files of dead saves removed or, where the file is missing, put in its place.
#include "files/save_recovery.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files/file_system.h"
#include "files/reasons.h"
#include "files/running_save.h"
#include "files/save_names.h"

namespace morvane::files {
namespace {

// The bytes of a journal that was found, when it may be read: not larger than any that Morvane
// writes.
std::optional<std::string> BytesOf(const FoundJournal& found) {
    std::string bytes;
    if (!found.file.valid() || found.facts.size > kMaxJournalBytes ||
        !ReadAt(found.file.get(), 0, static_cast<std::size_t>(found.facts.size), bytes)) {
        return std::nullopt;
    }
    return bytes;
}

// Puts the file right by one journal; true when the journal has done its work and may go. The
// journal is about the file it names by identity, whatever path its save took to reach it: `file`
// is the file as this start reached it, `facts` empty when there is none.
bool Replay(SystemFile file, const std::optional<FileFacts>& facts, const FoundJournal& found,
            const std::string& bytes) {
    const DecodedJournal decoded = DecodeJournal(bytes);
    // One that does not decode goes where its save cannot have touched the file: a file changed
    // last before it, or another file, born after it, that was given the same number.
    if (decoded.state == JournalState::Incomplete) {
        return facts && (UntouchedByItsSave(facts->stamp, found.facts.stamp) ||
                         BornAfter(file, found.facts.stamp));
    }
    // Another Morvane's, which only that Morvane can put right.
    if (decoded.state == JournalState::OtherFormat || !facts) return false;
    const SaveJournal& journal = decoded.journal;
    // Another file has taken the place of the one the journal is about: nothing to put back.
    if (!IsTheJournalledFile(*facts, journal) || BornAfter(file, found.facts.stamp)) return true;
    std::string buffer;
    const auto state = CompareWithJournal(
        journal, facts->size,
        [&](std::uint64_t offset, std::size_t length) -> std::optional<std::string_view> {
            if (!ReadAt(file, offset, length, buffer)) return std::nullopt;
            return buffer;
        });
    if (!state) return false;
    switch (*state) {
        case JournalledFile::WrittenSince:
            return true;
        case JournalledFile::New:
            // Stopped after its last byte, the save may not have given back what its writes took.
            GiveBack(file, TakenBySave(file, journal, found.facts.owner));
            return FlushFile(file) == 0;
        case JournalledFile::ToPutBack:
            return PutBack(file, journal, found.facts.owner);
    }
    return false;
}

// A temporary file of `target`'s saves that no running save holds, held for removal, with what
// its name says it is.
struct Leftover {
    OpenFile file;
    NativePath path;
    TemporaryKind kind;
    std::int64_t written = 0;
};
std::optional<Leftover> Unheld(const NativePath& path, TemporaryKind kind) {
    OpenFile file = OpenUnheldLeftover(path);
    const auto facts = file.valid() ? FactsOf(file.get()) : std::nullopt;
    if (!facts) return std::nullopt;
    return Leftover{std::move(file), path, kind, facts->stamp.modified};
}

// Every leftover, under the names of 0.4.0 and 0.5.0 too, which only a listing of the folder finds.
std::vector<Leftover> AllLeftovers(const NativePath& target) {
    std::vector<Leftover> leftovers;
    const NativePath folder = target.parent();
    const std::string prefix = TemporaryPrefix(target);
    for (const std::string& name : NamesIn(folder)) {
        const TemporaryKind kind = KindOfTemporary(name, prefix);
        if (kind == TemporaryKind::Other) continue;
        if (auto leftover = Unheld(folder / name, kind)) leftovers.push_back(std::move(*leftover));
    }
    return leftovers;
}

}  // namespace

bool PutBack(SystemFile file, const SaveJournal& journal, std::uint32_t writer) {
    // What the save's writes and these strip is given back; the old bytes matter most, so bits
    // that this user may not set again do not keep the journal.
    const TakenByWrites taken = TakenBySave(file, journal, writer);
    const std::string_view tail(journal.oldTail);
    if (WriteAt(file, journal.offset, std::span(&tail, 1)) != 0 ||
        SetLength(file, journal.oldLength) != 0) {
        return false;
    }
    GiveBack(file, taken);
    return FlushFile(file) == 0;
}

namespace {

// Replays and removes the journals of the file at `target` that `look` holds and `named`
// describes (none where it is `missing` or cannot be looked at).
void ReplayJournalsOf(const NativePath& target, SystemFile look,
                      const std::optional<FileFacts>& named, bool missing) {
    std::vector<NativePath> journals = {JournalBeside(target)};
    if (named && named->plain) {
        journals.push_back(JournalInStateDirectory(named->volume, named->index));
    }
    OpenFile file;
    std::optional<FileFacts> facts;
    bool opened = false;
    for (const NativePath& journal : journals) {
        const auto found = FindJournal(journal, look);
        if (!found || found->held) continue;
        const auto bytes = BytesOf(*found);
        if (!bytes) continue;
        if (named && !opened) {
            opened = true;
            file = OpenToPutBack(target);
            if (file.valid()) facts = FactsOf(file.get());
        }
        // The journal beside a file that is gone has nothing left to put back. Removed while
        // still held, so that no save can take the name meanwhile.
        if (missing || Replay(file.get(), facts, *found, *bytes)) {
            RemoveHeld(found->file.get(), journal);
        }
    }
}

// What a start does with the temporary files of the file at `target` that no running save holds:
// where the file is there, removes them by name; where it is `missing`, puts the newest complete
// one in its place (what a crash in the last steps of a save of a new file leaves, or Morvane
// 0.4.0's replacement) and removes the others. Only a missing file has its folder listed. True
// when a leftover took the file's place.
bool PutRightTemporaries(const NativePath& target, bool missing) {
    if (!missing) {
        RemoveStaleTemporaries(target);
        return false;
    }
    // A file that is missing is rare enough to list its folder for what any version left.
    std::vector<Leftover> leftovers = AllLeftovers(target);
    Leftover* newest = nullptr;
    for (Leftover& leftover : leftovers) {
        if (leftover.kind == TemporaryKind::Complete &&
            (!newest || leftover.written > newest->written)) {
            newest = &leftover;
        }
    }
    // A file that another program made meanwhile is kept, and the leftovers stay for a save.
    if (newest) {
        if (!MoveHeldInto(newest->file.get(), newest->path, target)) return false;
        FlushFolder(FolderOf(target));
    }
    for (Leftover& leftover : leftovers) {
        if (&leftover != newest) RemoveHeld(leftover.file.get(), leftover.path);
    }
    return newest != nullptr;
}

}  // namespace

void ReplayJournals(const NativePath& target) {
    bool missing = false;
    const OpenFile look = OpenToLookAt(target, missing);
    ReplayJournalsOf(target, look.get(), look.valid() ? FactsOf(look.get()) : std::nullopt,
                     missing);
}

std::string WhyAJournalIsInTheWay(const NativePath& target, SystemFile held,
                                  const FileFacts& facts) {
    for (const NativePath& journal : JournalPlaces(target, facts.volume, facts.index)) {
        const auto found = FindJournal(journal, held);
        if (!found) continue;
        if (!found->unreadableBy.empty()) {
            return UnreadableJournalReason(journal, found->unreadableBy);
        }
        // One that a running save holds is that save's, still being written.
        if (found->held) continue;
        if (found->facts.size > kMaxJournalBytes) return OversizedJournalReason(journal);
        const auto bytes = BytesOf(*found);
        if (!bytes) continue;
        const DecodedJournal decoded = DecodeJournal(*bytes);
        if (decoded.state == JournalState::OtherFormat) {
            return OtherFormatJournalReason(journal, decoded.formatLine);
        }
        const auto now = FactsOf(held);
        if (decoded.state == JournalState::Incomplete &&
            (!now || !UntouchedByItsSave(now->stamp, found->facts.stamp))) {
            return DamagedJournalReason(journal);
        }
    }
    return {};
}

void RemoveUnheldLeftover(const NativePath& leftover) {
    const OpenFile file = OpenUnheldLeftover(leftover);
    if (file.valid()) RemoveHeld(file.get(), leftover);
}

void RemoveStaleTemporaries(const NativePath& target) {
    // The file is in its place: every leftover is a save given up or superseded.
    for (const NativePath& leftover : {WritingTemporary(target), CompleteTemporary(target)}) {
        RemoveUnheldLeftover(leftover);
    }
}

void RemoveTemporariesOfEarlierVersions(const NativePath& target) {
    for (Leftover& leftover : AllLeftovers(target)) RemoveHeld(leftover.file.get(), leftover.path);
}

std::optional<LookedAtFile> LookAt(const NativePath& path) {
    try {
        auto target = FileThePathLeadsTo(path);
        if (!target) return std::nullopt;
        LookedAtFile file;
        file.target = std::move(*target);
        file.look = OpenToLookAt(file.target, file.missing);
        if (file.look.valid()) file.facts = FactsOf(file.look.get());
        return file;
    } catch (const std::exception&) {
        // Not knowing the file, recovery and the look for a running save pass; a change while a
        // read runs still shows.
        return std::nullopt;
    }
}

bool Recover(const LookedAtFile& file) {
    // Recovery does what it can: what fails here, even for want of memory, leaves the journal for
    // the next start and the file to the read or save that follows.
    try {
        ReplayJournalsOf(file.target, file.look.get(), file.facts, file.missing);
        // Only a file that is not there is missing: one that cannot be reached keeps every
        // leftover.
        return (file.look.valid() || file.missing) &&
               PutRightTemporaries(file.target, file.missing);
    } catch (const std::exception&) {
        return false;
    }
}

std::optional<SaveJournal> RunningSave(const LookedAtFile& file) {
    try {
        const auto& facts = file.facts;
        if (!facts || !facts->plain) return std::nullopt;
        for (const NativePath& journal : JournalPlaces(file.target, facts->volume, facts->index)) {
            // A running save holds its journal from before its first byte to after its last.
            const auto found = FindJournal(journal, file.look.get());
            if (!found || !found->held) continue;
            const auto bytes = BytesOf(*found);
            if (!bytes) continue;
            DecodedJournal decoded = DecodeJournal(*bytes);
            if (decoded.state == JournalState::Complete &&
                IsTheJournalledFile(*facts, decoded.journal)) {
                return std::move(decoded.journal);
            }
        }
    } catch (const std::exception&) {
        // Not knowing of a running save, the read goes on; a change while it reads still shows.
    }
    return std::nullopt;
}

void RecoverInterruptedSave(const NativePath& path) {
    // Links are followed as a save follows them: the journals and leftovers of a save lie beside
    // the file that the path leads to.
    if (const auto file = LookAt(path)) Recover(*file);
}

}  // namespace morvane::files
