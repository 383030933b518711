// Win32 helpers of the profile service: path text, error texts, positioned I/O, file identity,
// journal names.
#include "files/win32/system_file.h"

#include <algorithm>
#include <cstring>

#include "files/file_system.h"
#include "files/reasons.h"
#include "files/save_journal.h"

namespace morvane::files {

int fault::LastSystemError() { return static_cast<int>(GetLastError()); }

ErrorKind KindOfError(int error) {
    switch (static_cast<DWORD>(error)) {
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return ErrorKind::NameTaken;
        case ERROR_ACCESS_DENIED:
        case ERROR_PRIVILEGE_NOT_HELD:
            return ErrorKind::NoAccess;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_USER_MAPPED_FILE:
            return ErrorKind::InUse;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return ErrorKind::NotFound;
        default:
            return ErrorKind::Other;
    }
}

std::string ErrorText(int code) {
    const auto error = static_cast<DWORD>(code);
    switch (error) {
        case ERROR_ACCESS_DENIED:
        case ERROR_PRIVILEGE_NOT_HELD:
            return Words(Trouble::AccessDenied);
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_USER_MAPPED_FILE:
            return Words(Trouble::InUse);
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return Words(Trouble::DiskFull);
        case ERROR_PATH_NOT_FOUND:
            return Words(Trouble::NoDirectory);
        case ERROR_FILE_NOT_FOUND:
            return Words(Trouble::NoFile);
        case ERROR_WRITE_PROTECT:
            return Words(Trouble::ReadOnlyDisk);
        case ERROR_CRC:
        case ERROR_IO_DEVICE:
        case ERROR_READ_FAULT:
        case ERROR_WRITE_FAULT:
        case ERROR_SECTOR_NOT_FOUND:
            return Words(Trouble::DiskError);
        case ERROR_HANDLE_EOF:
        case static_cast<DWORD>(kChangedWhileRead):
            return Words(Trouble::ChangedWhileRead);
        default:
            break;
    }
    // The system's own words where Morvane has none; its number only where it has none either.
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason;
    if (length > 0) reason = AsReason(win32::FromWide(std::wstring_view(text, length)).utf8());
    LocalFree(text);
    return reason.empty() ? "error " + std::to_string(error) + " of the system" : reason;
}

}  // namespace morvane::files

namespace morvane::files::win32 {

namespace {

// Decodes UTF-8, taking a surrogate code unit's own three-byte sequence as that code unit.
std::optional<std::wstring> Utf16Of(std::string_view utf8) {
    static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    std::wstring out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t more = lead < 0x80             ? 0
                                 : (lead & 0xe0) == 0xc0 ? 1
                                 : (lead & 0xf0) == 0xe0 ? 2
                                 : (lead & 0xf8) == 0xf0 ? 3
                                                         : 4;
        if (more == 4 || utf8.size() - i <= more) return std::nullopt;
        char32_t c = more == 0 ? lead : lead & (0x3fu >> more);
        for (std::size_t k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xc0) != 0x80) return std::nullopt;
            c = (c << 6) | (next & 0x3fu);
        }
        if (c < kLeast[more] || c > 0x10ffff) return std::nullopt;
        if (c >= 0x10000) {
            out += static_cast<wchar_t>(0xd800 + ((c - 0x10000) >> 10));
            out += static_cast<wchar_t>(0xdc00 + ((c - 0x10000) & 0x3ff));
        } else {
            out += static_cast<wchar_t>(c);
        }
        i += more + 1;
    }
    return out;
}

}  // namespace

std::wstring Wide(std::string_view utf8) { return Utf16Of(utf8).value_or(std::wstring()); }

bool IsWide(std::string_view utf8) { return Utf16Of(utf8).has_value(); }

NativePath FromWide(std::wstring_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t c = static_cast<char16_t>(wide[i]);
        const bool paired = c >= 0xd800 && c < 0xdc00 && i + 1 < wide.size() &&
                            static_cast<char16_t>(wide[i + 1]) >= 0xdc00 &&
                            static_cast<char16_t>(wide[i + 1]) < 0xe000;
        if (paired)
            c = 0x10000 + ((c - 0xd800) << 10) + (static_cast<char16_t>(wide[++i]) - 0xdc00);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xc0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xe0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return NativePath(std::move(out));
}

namespace {

OVERLAPPED At(std::uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

}  // namespace

DWORD WriteAt(HANDLE file, std::uint64_t offset, std::span<const std::string_view> pieces,
              std::optional<fault::Operation> operation) {
    for (std::string_view piece : pieces) {
        while (!piece.empty()) {
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(piece.size(), 1u << 16));
            DWORD written = 0;
            OVERLAPPED at = At(offset);
            const int error = fault::Attempt(operation, [&] {
                return WriteFile(file, piece.data(), chunk, &written, &at) != 0;
            });
            if (error) return static_cast<DWORD>(error);
            piece.remove_prefix(written);
            offset += written;
        }
    }
    return 0;
}

bool SetLength(HANDLE file, std::uint64_t length) {
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(length);
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

DWORD FlushDirectory(const NativePath& folder) {
    return static_cast<DWORD>(fault::Attempt(fault::Operation::FlushDirectory, [&] {
        // The flush asks for the right to add to the folder, which one that just took a name
        // gives.
        const Handle handle(CreateFileW(Wide(folder.utf8()).c_str(), FILE_ADD_FILE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                        nullptr));
        if (!handle.valid()) return GetLastError();
        if (FlushFileBuffers(handle.get())) return DWORD{0};
        const DWORD error = GetLastError();
        return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED ||
                       error == ERROR_INVALID_PARAMETER || error == ERROR_WRITE_PROTECT
                   ? DWORD{0}
                   : error;
    }));
}

bool ReadAt(HANDLE file, std::uint64_t offset, std::size_t length, std::string& out) {
    out.resize(length);
    std::size_t filled = 0;
    while (filled < length) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(length - filled, 1u << 30));
        DWORD read = 0;
        OVERLAPPED at = At(offset + filled);
        // A read from a given offset past the end fails with ERROR_HANDLE_EOF: the file shrank
        // under us, as when a read gives nothing.
        const bool got = ReadFile(file, out.data() + filled, chunk, &read, &at) != 0;
        if (!got && GetLastError() != ERROR_HANDLE_EOF) return false;
        if (!got || read == 0) {
            SetLastError(static_cast<DWORD>(kChangedWhileRead));
            return false;
        }
        filled += read;
    }
    return true;
}

std::optional<FileIdentity> IdentityOf(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) return std::nullopt;
    FileIdentity identity;
    identity.volume = info.dwVolumeSerialNumber;
    identity.index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    identity.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    identity.links = info.nNumberOfLinks;
    identity.attributes = info.dwFileAttributes;
    return identity;
}

std::optional<NativePath> FinalPathOf(HANDLE file) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return std::nullopt;
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(length);
    }
    // The system gives the long form; the short one where it fits, as every other path is.
    constexpr std::wstring_view kLong = L"\\\\?\\";
    constexpr std::wstring_view kLongUnc = L"\\\\?\\UNC\\";
    if (path.size() < MAX_PATH) {
        if (path.starts_with(kLongUnc)) {
            path = L"\\\\" + path.substr(kLongUnc.size());
        } else if (path.starts_with(kLong)) {
            path = path.substr(kLong.size());
        }
    }
    return FromWide(path);
}

DWORD RenameHeld(HANDLE file, const NativePath& to, bool replace) {
    const std::wstring wide = Wide(to.utf8());
    const std::size_t bytes = wide.size() * sizeof(wchar_t);
    // The structure ends in the name, which it holds whole.
    std::string buffer(sizeof(FILE_RENAME_INFO) + bytes, '\0');
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = replace ? TRUE : FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(bytes);
    std::memcpy(info->FileName, wide.data(), bytes);
    return SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size()))
               ? DWORD{0}
               : GetLastError();
}

bool RemoveWhenClosed(HANDLE file) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

std::optional<NativePath> FullPathName(std::string_view utf8) {
    const std::wstring wide = Wide(utf8);
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) return std::nullopt;
        if (length < full.size()) {
            full.resize(length);
            return FromWide(full);
        }
        full.resize(length);
    }
}

}  // namespace morvane::files::win32
