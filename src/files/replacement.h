// What a save's replacement of its file came to, the same on every system.
#pragma once

#include <utility>

#include "files/write_result.h"

namespace morvane::files {

// A save done, or refused with its reason; or a replacement that would lose something of the old
// file and gave way, before anything of the file changed, to an update in place.
struct Replacement {
    WriteResult result;
    bool updateInPlace = false;
};

inline Replacement Replaced(WriteResult result) { return {std::move(result), false}; }
inline Replacement UpdateInPlaceInstead() { return {WriteResult::Success(), true}; }

}  // namespace morvane::files
