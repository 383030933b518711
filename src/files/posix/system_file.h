// The POSIX half's own view of the contract's open file: a descriptor.
#pragma once

#include "files/file_primitives.h"

namespace morvane::files::posix {

// An open file as the file layer's primitives take it, as the descriptor that it is.
inline int Fd(SystemFile file) { return static_cast<int>(file); }

}  // namespace morvane::files::posix
