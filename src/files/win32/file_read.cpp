// Win32 reads of settings files: shared with other programs, into uninitialised memory.
#include "files/file_read.h"

#include <windows.h>

#include <algorithm>

#include "files/reasons.h"
#include "files/win32/system_file.h"

namespace morvane::files {

std::optional<FileStamp> win32::StampOf(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandle(file, &info) ||
        !GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) {
        return std::nullopt;
    }
    const auto join = [](DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; };
    return FileStamp{info.dwVolumeSerialNumber, join(info.nFileIndexHigh, info.nFileIndexLow),
                     join(info.nFileSizeHigh, info.nFileSizeLow),
                     static_cast<std::int64_t>(join(info.ftLastWriteTime.dwHighDateTime,
                                                    info.ftLastWriteTime.dwLowDateTime)),
                     basic.ChangeTime.QuadPart};
}

bool win32::StillNamesFile(const std::wstring& path, const FileStamp& expected, HANDLE held) {
    const Handle named(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!named.valid() || StampOf(named.get()) != expected) return false;
    return held == INVALID_HANDLE_VALUE || StampOf(held) == expected;
}

namespace {

bool IsDirectory(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// Read into memory, never mapped: Windows refuses to cut a mapped file, and the IDE saving while
// one is open would then fail.
FileRead ReadRegularFile(const NativePath& path) {
    const std::wstring wide = win32::Wide(path.utf8());
    // A program that holds the file for a moment without sharing it is waited for, as a save does.
    win32::Handle file;
    DWORD why = 0;
    win32::Retrying([&] {
        file.Reset(CreateFileW(wide.c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        why = file.valid() ? DWORD{0} : GetLastError();
        return why == ERROR_SHARING_VIOLATION || why == ERROR_LOCK_VIOLATION ? why : DWORD{0};
    });
    if (!file.valid()) {
        if (why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND) return {};
        if (IsDirectory(wide)) return {ReadStatus::Unreadable, {}, kDirectory};
        return {ReadStatus::Unreadable, {}, ErrorText(why)};
    }
    if (GetFileType(file.get()) != FILE_TYPE_DISK) {
        return {ReadStatus::Unreadable, {}, kNotARegularFile};
    }
    const auto stamp = win32::StampOf(file.get());
    if (!stamp) return {ReadStatus::Unreadable, {}, ErrorText(GetLastError())};
    FileRead result = ReadToEnd(
        stamp->size,
        [&file](char* into, std::size_t most) -> std::int64_t {
            DWORD read = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(most, 1u << 30));
            if (!ReadFile(file.get(), into, chunk, &read, nullptr)) return -1;
            return read;
        },
        [] { return ErrorText(GetLastError()); });
    result.stamp = *stamp;
    return result;
}

}  // namespace morvane::files
