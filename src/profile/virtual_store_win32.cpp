// Where this Windows system keeps its virtualized folders and the user's VirtualStore.
#include <shlobj.h>
#include <windows.h>

#include <string>

#include "profile/virtual_store.h"

namespace morvane::profile {
namespace {

std::filesystem::path KnownFolder(REFKNOWNFOLDERID id) {
    PWSTR folder = nullptr;
    std::filesystem::path path;
    if (SHGetKnownFolderPath(id, 0, nullptr, &folder) == S_OK) path = folder;
    CoTaskMemFree(folder);
    return path;
}

std::filesystem::path EnvironmentFolder(const wchar_t* name) {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = GetEnvironmentVariableW(name, buffer, MAX_PATH + 1);
    return length > 0 && length <= MAX_PATH ? std::filesystem::path(std::wstring(buffer, length))
                                            : std::filesystem::path();
}

}  // namespace

VirtualizedFolders SystemVirtualizedFolders() {
    VirtualizedFolders folders;
    wchar_t windows[MAX_PATH + 1];
    const UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH + 1);
    if (length > 0 && length <= MAX_PATH) folders.roots.emplace_back(std::wstring(windows, length));
    folders.roots.push_back(KnownFolder(FOLDERID_ProgramFiles));
    folders.roots.push_back(KnownFolder(FOLDERID_ProgramFilesX86));
    // A 32-bit program is shown "Program Files (x86)" as its Program Files; the 64-bit one is
    // virtualized all the same.
    folders.roots.push_back(EnvironmentFolder(L"ProgramW6432"));
    folders.roots.push_back(KnownFolder(FOLDERID_ProgramData));
    const std::filesystem::path local = KnownFolder(FOLDERID_LocalAppData);
    if (!local.empty()) folders.store = local / L"VirtualStore";
    return folders;
}

}  // namespace morvane::profile
