// What a settled read asks of the recovery: the file that a path leads to, looked at once for what
// a crash left, and after the read for a save in place that runs now. The layers above never see it.
#pragma once

#include <optional>

#include "files/file_primitives.h"
#include "files/native_path.h"
#include "files/save_journal.h"

namespace morvane::files {

// A path's file as one look found it: the path that its links lead to, the file there held to be
// looked at, and its facts (none where nothing is there or it cannot be looked at).
struct LookedAtFile {
    NativePath target;
    OpenFile look;
    std::optional<FileFacts> facts;
    bool missing = false;
};

// The look; nullopt where a link on the way may not be followed, or the look fails for want of
// memory.
std::optional<LookedAtFile> LookAt(const NativePath& path);

// Puts right what an interrupted save of the file left, as RecoverInterruptedSave does; true when
// a leftover took the place of the missing file, which only a new look sees.
bool Recover(const LookedAtFile& file);

// The journal of a save in place of the looked-at file that is running now (it holds its journal),
// when the journal is whole: the file may be torn until that save ends, and the journal tells its
// old bytes. nullopt when no save in place of it runs.
std::optional<SaveJournal> RunningSave(const LookedAtFile& file);

}  // namespace morvane::files
