// The part of a POSIX save that lives in a file of its own: the update in place behind its
// journal.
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

}  // namespace morvane::files::posix
