// Win32 path calls of the file layer: where Morvane's own files live, and what a name means.
#include "files/file_system.h"

#include <windows.h>

#include <string>

#include "files/reasons.h"
#include "files/win32/system_file.h"

namespace morvane::files {

NativePath WindowsDirectory() {
    wchar_t buffer[MAX_PATH + 1];
    const UINT length = GetWindowsDirectoryW(buffer, MAX_PATH + 1);
    return length > 0 && length <= MAX_PATH ? win32::FromWide(std::wstring_view(buffer, length))
                                            : NativePath("C:\\Windows");
}

NativePath StateDirectory() {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, MAX_PATH + 1);
    const NativePath base = length > 0 && length <= MAX_PATH
                                ? win32::FromWide(std::wstring_view(buffer, length))
                                : WindowsDirectory().parent();
    return base / "Morvane";
}

void Pause(std::chrono::milliseconds time) { Sleep(static_cast<DWORD>(time.count())); }

std::chrono::milliseconds Now() {
    return std::chrono::milliseconds(static_cast<std::int64_t>(GetTickCount64()));
}

bool IsUsableName(std::string_view name) { return win32::IsWide(name); }

std::optional<NativePath> AbsolutePath(std::string_view name, std::string& problem) {
    auto absolute = win32::FullPathName(name);
    if (!absolute) {
        problem = "the current directory cannot be found: " + ErrorText(GetLastError());
        return absolute;
    }
    // The system makes a path absolute from the text of the current directory, which may be gone.
    if (GetFileAttributesW(L".") == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            problem = kCurrentDirectoryGone;
            return std::nullopt;
        }
    }
    return absolute;
}

bool Exists(const NativePath& path) {
    return GetFileAttributesW(win32::Wide(path.utf8()).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> NamesIn(const NativePath& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(win32::Wide((folder / "*").utf8()).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring_view name(found.cFileName);
        if (name != L"." && name != L"..") names.push_back(win32::FromWide(name).utf8());
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

void CreateDirectories(const NativePath& folder) {
    const std::wstring wide = win32::Wide(folder.utf8());
    if (CreateDirectoryW(wide.c_str(), nullptr) || GetLastError() != ERROR_PATH_NOT_FOUND) return;
    const NativePath above = folder.parent();
    if (above.empty() || above == folder) return;
    CreateDirectories(above);
    CreateDirectoryW(wide.c_str(), nullptr);
}

}  // namespace morvane::files
