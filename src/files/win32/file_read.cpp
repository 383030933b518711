// Win32 reads of settings files, shared with other programs, into uninitialised memory; and what
// is known of a file: its stamp, its facts, and whether its name still names it.
#include "files/file_read.h"

#include <windows.h>

#include <algorithm>

#include "files/reasons.h"
#include "files/win32/system_file.h"

namespace morvane::files {
namespace {

using win32::AsHandle;
using win32::kShareAll;

std::uint64_t Join(DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; }

// Which file the open handle is (the volume's serial number and the file's index), its size, its
// time of last write and its change time; nullopt, with the last error set, when the system
// cannot tell.
std::optional<FileStamp> StampOf(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandle(file, &info) ||
        !GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) {
        return std::nullopt;
    }
    return FileStamp{info.dwVolumeSerialNumber, Join(info.nFileIndexHigh, info.nFileIndexLow),
                     Join(info.nFileSizeHigh, info.nFileSizeLow),
                     static_cast<std::int64_t>(Join(info.ftLastWriteTime.dwHighDateTime,
                                                    info.ftLastWriteTime.dwLowDateTime)),
                     basic.ChangeTime.QuadPart};
}

bool IsDirectory(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// Read into memory, never mapped: Windows refuses to cut a mapped file, and the IDE saving while
// one is open would then fail.
FileRead ReadRegularFile(const NativePath& path) {
    const std::wstring& wide = path.wide();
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
    const auto stamp = StampOf(file.get());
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

std::optional<FileFacts> FactsOf(SystemFile file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(AsHandle(file), &info)) return std::nullopt;
    const auto stamp = StampOf(AsHandle(file));
    if (!stamp) return std::nullopt;
    FileFacts facts;
    facts.volume = info.dwVolumeSerialNumber;
    facts.index = Join(info.nFileIndexHigh, info.nFileIndexLow);
    facts.size = Join(info.nFileSizeHigh, info.nFileSizeLow);
    facts.links = info.nNumberOfLinks;
    facts.plain =
        !(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) &&
        GetFileType(AsHandle(file)) == FILE_TYPE_DISK;
    facts.stamp = *stamp;
    return facts;
}

std::optional<FileStamp> CurrentStamp(const NativePath& path) {
    const win32::Handle file(CreateFileW(path.wide().c_str(), FILE_READ_ATTRIBUTES, kShareAll,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.valid() ? StampOf(file.get()) : std::nullopt;
}

bool StillNamesFile(const NativePath& path, SystemFile held, const FileStamp& expected) {
    const win32::Handle named(CreateFileW(path.wide().c_str(), FILE_READ_ATTRIBUTES, kShareAll,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                                          nullptr));
    if (!named.valid() || StampOf(named.get()) != expected) return false;
    return held == kNoFile || StampOf(AsHandle(held)) == expected;
}

}  // namespace morvane::files
