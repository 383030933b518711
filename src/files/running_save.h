// What a settled read asks of the recovery: whether a save in place of the file runs now. The
// layers above never see it.
#pragma once

#include <optional>

#include "files/native_path.h"
#include "files/save_journal.h"

namespace morvane::files {

// The journal of a save in place of this file that is running now (it holds its journal), when
// the journal is whole: the file may be torn until that save ends, and the journal tells its old
// bytes. nullopt when no save in place of it runs.
std::optional<SaveJournal> RunningSave(const NativePath& path);

}  // namespace morvane::files
