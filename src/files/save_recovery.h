// The recovery steps that a save takes too: the put-back of a journal, the look for a journal in
// the way, and the clean-up of leftovers. Portable, over file_primitives.h.
#pragma once

#include <cstdint>
#include <string>

#include "files/file_primitives.h"
#include "files/native_path.h"
#include "files/save_journal.h"

namespace morvane::files {

// Gives the open file its old bytes back as the journal holds them, flushed, and what the save's
// writes took from it as far as the journal's `writer` could have set it; false when the bytes
// could not be put back, and the journal must stay.
bool PutBack(SystemFile file, const SaveJournal& journal, std::uint32_t writer);

// Replays and removes the journals of the file at `target` (as FileThePathLeadsTo gives it) that
// a crash left, beside it and in the state directory under its identity. The file is opened for
// writing only once a journal is found: a read must not look like a write to those who watch it.
void ReplayJournals(const NativePath& target);

// Why `target` (open as `held`, as `facts` describes it) may not be saved: a journal that a crash
// left, which this Morvane cannot replay and must not remove. A save would build its text from
// the torn bytes and make them permanent. Empty when there is none.
std::string WhyAJournalIsInTheWay(const NativePath& target, SystemFile held,
                                  const FileFacts& facts);

// Removes the temporary file at `leftover` where no running save holds it.
void RemoveUnheldLeftover(const NativePath& leftover);

// Removes the temporary files of `target`'s saves that no running save holds, by their names.
void RemoveStaleTemporaries(const NativePath& target);

// The same, with what the saves of 0.4.0 and 0.5.0 left under names of their own, which only a
// listing of the folder finds: a save's work, never a start's.
void RemoveTemporariesOfEarlierVersions(const NativePath& target);

}  // namespace morvane::files
