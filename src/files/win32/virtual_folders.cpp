// Where this Windows system keeps its virtualized folders and the user's VirtualStore.
#include <shlobj.h>
#include <windows.h>

#include <string>

#include "files/file_system.h"
#include "files/win32/system_file.h"

namespace morvane::files {
namespace {

NativePath KnownFolder(REFKNOWNFOLDERID id) {
    PWSTR folder = nullptr;
    NativePath path;
    if (SHGetKnownFolderPath(id, 0, nullptr, &folder) == S_OK) path = NativePath::FromWide(folder);
    CoTaskMemFree(folder);
    return path;
}

NativePath EnvironmentFolder(const wchar_t* name) {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = GetEnvironmentVariableW(name, buffer, MAX_PATH + 1);
    return length > 0 && length <= MAX_PATH
               ? NativePath::FromWide(std::wstring_view(buffer, length))
               : NativePath();
}

}  // namespace

VirtualizedFolders SystemVirtualizedFolders() {
    VirtualizedFolders folders;
    wchar_t windows[MAX_PATH + 1];
    const UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH + 1);
    if (length > 0 && length <= MAX_PATH)
        folders.roots.push_back(NativePath::FromWide(std::wstring_view(windows, length)));
    folders.roots.push_back(KnownFolder(FOLDERID_ProgramFiles));
    folders.roots.push_back(KnownFolder(FOLDERID_ProgramFilesX86));
    // A 32-bit program is shown "Program Files (x86)" as its Program Files; the 64-bit one is
    // virtualized all the same.
    folders.roots.push_back(EnvironmentFolder(L"ProgramW6432"));
    folders.roots.push_back(KnownFolder(FOLDERID_ProgramData));
    const NativePath local = KnownFolder(FOLDERID_LocalAppData);
    if (!local.empty()) folders.store = local / "VirtualStore";
    return folders;
}

}  // namespace morvane::files
