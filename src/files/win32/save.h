// The parts of a Win32 save that live in files of their own: the update in place behind its
// journal, the replay of a journal, and the removal of leftover temporary files.
#pragma once

#include <windows.h>

#include <span>
#include <string>
#include <string_view>

#include "files/save_journal.h"
#include "files/win32/system_file.h"
#include "files/write_result.h"

namespace morvane::files::win32 {

// Rewrites the open file from its first changed byte on, after a journal of the bytes it
// overwrites has been flushed: in the state directory, else beside the file where `journalBeside`
// (its folder takes new files).
WriteResult UpdateInPlace(const NativePath& target, HANDLE file, const FileIdentity& identity,
                          std::span<const std::string_view> pieces, bool journalBeside);

// Gives the open file its old bytes back as the journal holds them, flushed; false when they could
// not be put back, and the journal must stay.
bool PutBack(HANDLE file, const SaveJournal& journal);

// Replays and removes the journals of `target` that a crash left.
void ReplayJournals(const NativePath& target);

// Why `target` (the file `file`, open as `held`) may not be saved: a journal that a crash left,
// which this Morvane cannot replay and must not remove. Empty when there is none.
std::string WhyAJournalIsInTheWay(const NativePath& target, HANDLE held, const FileIdentity& file);

// Removes the temporary files of `target`'s saves that no running save holds open: called when
// the file is in its place, which a replacement's rename never leaves empty.
void RemoveStaleTemporaries(const NativePath& target);

// The same, with what the saves of 0.4.0 and 0.5.0 left under names of their own, which only a
// search of the folder finds: a save's work, never a start's.
void RemoveTemporariesOfEarlierVersions(const NativePath& target);

// What a start does with the temporary files that no running save holds: where `target` is there,
// removes them; where it is missing, puts the newest complete one in its place (what a crash in the
// last steps of a save of a new file leaves, or Morvane 0.4.0's replacement) and removes the
// others. The folder is searched for the prefix of their names only.
void PutRightTemporaries(const NativePath& target);

}  // namespace morvane::files::win32
