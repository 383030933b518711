// No file virtualization outside Windows: every file is read and saved where it is.
#include "profile/virtual_store.h"

namespace morvane::profile {

VirtualizedFolders SystemVirtualizedFolders() { return {}; }

}  // namespace morvane::profile
