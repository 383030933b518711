// No file virtualization outside Windows: every file is read and saved where it is.
#include "files/file_system.h"

namespace morvane::files {

VirtualizedFolders SystemVirtualizedFolders() { return {}; }

}  // namespace morvane::files
