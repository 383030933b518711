// The parts of a POSIX save that live in files of their own: the update in place behind its
// journal, the replay of a journal, and the removal of leftover temporary files.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "files/save_journal.h"
#include "files/write_result.h"

namespace morvane::files::posix {

// Rewrites the open file `fd` (whose status is `st`) from its first changed byte on, after a
// journal of the bytes it overwrites has been made durable.
WriteResult UpdateInPlace(const std::filesystem::path& target, int fd, const struct stat& st,
                          std::span<const std::string_view> pieces);

// Gives the open file its old bytes back as the journal holds them, flushed, and what the save's
// writes took from it as far as the journal's `writer` could have set it; false when the bytes
// could not be put back, and the journal must stay.
bool PutBack(int fd, const SaveJournal& journal, uid_t writer = ::geteuid());

// Replays and removes the journals of `target` that a crash left.
void ReplayJournals(const std::filesystem::path& target);

// Why `target` (as `file` describes it) may not be saved: a journal that a crash left, of a user
// who may write the file, that this user cannot read and so cannot replay. A save would build its
// text from the torn bytes and make them permanent. Empty when there is none.
std::string WhyAJournalIsInTheWay(const std::filesystem::path& target, const struct stat& file);

// Removes the temporary file at `leftover` where no running save holds it.
void RemoveWhereUnheld(const std::filesystem::path& leftover);

// Removes the temporary files of `target`'s saves that no running save holds, by their names.
void RemoveStaleTemporaries(const std::filesystem::path& target);

// Removes the temporary files that Morvane 0.5.0's saves of `target` left under names of their
// own, which only a listing of the folder finds: a save's work, never a start's.
void RemoveTemporariesOf050(const std::filesystem::path& target);

}  // namespace morvane::files::posix
