// Win32 file calls of the profile service: shared reads and write-through atomic replacement.
#include <windows.h>

#include <string>

#include "profile/file_system.h"

namespace morvane::profile {
namespace {

namespace fs = std::filesystem;

std::string ErrorText(DWORD error) {
    switch (error) {
        case ERROR_ACCESS_DENIED:
            return "access is denied";
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return "the file is in use by another program";
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return "the disk is full";
        case ERROR_PATH_NOT_FOUND:
            return "the directory does not exist";
        case ERROR_WRITE_PROTECT:
            return "the disk is write-protected";
        default:
            return "Windows error " + std::to_string(error);
    }
}

WriteResult Failure(DWORD error = GetLastError()) { return WriteResult::Failure(ErrorText(error)); }

class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        if (valid()) CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return h_; }
    bool Close() {
        const HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return CloseHandle(h) != 0;
    }

private:
    HANDLE h_;
};

bool WriteAll(HANDLE file, std::span<const std::string_view> pieces) {
    for (std::string_view piece : pieces) {
        while (!piece.empty()) {
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(piece.size(), 1u << 30));
            DWORD written = 0;
            if (!WriteFile(file, piece.data(), chunk, &written, nullptr)) return false;
            piece.remove_prefix(written);
        }
    }
    return true;
}

}  // namespace

std::optional<std::string> ReadRegularFile(const fs::path& path) {
    Handle file(CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid() || GetFileType(file.get()) != FILE_TYPE_DISK) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return std::nullopt;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) return std::nullopt;
    std::string data(static_cast<std::size_t>(size.QuadPart), '\0');
    std::size_t filled = 0;
    while (filled < data.size()) {
        DWORD read = 0;
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(data.size() - filled, 1u << 30));
        if (!ReadFile(file.get(), data.data() + filled, chunk, &read, nullptr)) return std::nullopt;
        if (read == 0) break;
        filled += read;
    }
    data.resize(filled);
    return data;
}

WriteResult ReplaceFileAtomically(const fs::path& path, std::span<const std::string_view> pieces) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND) return Failure();
    if (exists) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            return WriteResult::Failure("it is not a regular file");
        if (attributes & FILE_ATTRIBUTE_READONLY)
            return WriteResult::Failure("the file is read-only");
        // A program that holds the file open without sharing write access keeps us out: say so
        // now, rather than after the new bytes are written.
        Handle probe(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!probe.valid()) return Failure();
    }

    const fs::path temp = path.parent_path() / (L"." + path.filename().wstring() + L".morvane-" +
                                                std::to_wstring(GetCurrentProcessId()));
    Handle file(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_HIDDEN, nullptr));
    if (!file.valid()) return Failure();
    auto fail = [&](DWORD error) {
        file.Close();
        DeleteFileW(temp.c_str());
        return Failure(error);
    };
    if (!WriteAll(file.get(), pieces)) return fail(GetLastError());
    if (!FlushFileBuffers(file.get())) return fail(GetLastError());
    if (!file.Close()) return fail(GetLastError());
    SetFileAttributesW(temp.c_str(), exists ? attributes : FILE_ATTRIBUTE_NORMAL);
    if (!MoveFileExW(temp.c_str(), path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        DeleteFileW(temp.c_str());
        return Failure(error);
    }
    return WriteResult::Success();
}

fs::path WindowsDirectory() {
    wchar_t buffer[MAX_PATH + 1];
    const UINT length = GetWindowsDirectoryW(buffer, MAX_PATH + 1);
    return length > 0 && length <= MAX_PATH ? fs::path(std::wstring(buffer, length))
                                            : fs::path(L"C:\\Windows");
}

}  // namespace morvane::profile
