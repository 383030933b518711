// The rules of Windows' file virtualization, on path text alone so that they hold on any system.
//
// Windows virtualizes the files of a program that is 32-bit, runs without administrator rights,
// and has no requestedExecutionLevel in its manifest: the Clarion IDE is such a program. Its
// writes into the system's own folders (the Windows directory, Program Files and Program Files
// (x86), ProgramData) that are refused for lack of access go instead to a per-user copy under
// %LOCALAPPDATA%\VirtualStore, at the file's path without the drive's colon:
// C:\Program Files\IDE\c5ee.ini is kept as ...\VirtualStore\Program Files\IDE\c5ee.ini. The first
// such write copies the original there; from then on the program reads and writes the copy alone.
// A write the original allows goes to the original; a file refused because of its read-only
// attribute is not redirected. Outside those folders, on other drives and on network paths
// nothing is redirected. Windows also leaves out executables by their extension (.exe, .dll,
// .bat and the like), which a settings file never is.
#include "profile/virtual_store.h"

#include <algorithm>

#include "profile/ascii_case.h"

namespace morvane::profile {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Windows compares names without regard to case; ASCII folding covers its folders' names.
char Folded(char c) {
    if (IsSeparator(c)) return '\\';
    return FoldCase(c);
}

// A path on a drive: a letter, a colon and a separator ("C:\..."); not a network path.
bool IsOnDrive(const std::string& path) {
    return path.size() >= 3 &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
           path[1] == ':' && IsSeparator(path[2]);
}

std::string WithoutTrailingSeparators(std::string path) {
    while (path.size() > 3 && IsSeparator(path.back())) path.pop_back();
    return path;
}

bool IsInside(const std::string& file, const std::string& folder) {
    if (!IsOnDrive(folder) || file.size() <= folder.size() + 1) return false;
    if (!std::equal(folder.begin(), folder.end(), file.begin(),
                    [](char a, char b) { return Folded(a) == Folded(b); })) {
        return false;
    }
    return IsSeparator(folder.back()) || IsSeparator(file[folder.size()]);
}

}  // namespace

NativePath VirtualStoreCopy(const NativePath& file, const VirtualizedFolders& folders) {
    const std::string& text = file.utf8();
    const std::string store = WithoutTrailingSeparators(folders.store.utf8());
    if (!IsOnDrive(text) || !IsOnDrive(store)) return {};
    const bool virtualized = std::any_of(
        folders.roots.begin(), folders.roots.end(),
        [&](const auto& root) { return IsInside(text, WithoutTrailingSeparators(root.utf8())); });
    if (!virtualized || IsInside(text, store)) return {};
    return NativePath(store + text.substr(2));
}

}  // namespace morvane::profile
