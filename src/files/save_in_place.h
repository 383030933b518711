// The save in place: a journal of the bytes that a save overwrites made durable where every start
// that reaches the file finds it, then the file's changed tail.
#pragma once

#include <span>
#include <string_view>

#include "files/file_primitives.h"
#include "files/native_path.h"
#include "files/write_result.h"

namespace morvane::files {

// Rewrites the open file `file` at `target` (the path that FileThePathLeadsTo gives, whose facts
// were `facts` when the save opened it) from its first changed byte on, after a journal of the
// bytes it overwrites has been made durable.
WriteResult UpdateInPlace(const NativePath& target, SystemFile file, const FileFacts& facts,
                          std::span<const std::string_view> pieces);

}  // namespace morvane::files
