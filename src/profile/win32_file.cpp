// Win32 helpers of the save path: error texts, positioned I/O, file identity, journal names.
#include "profile/win32_file.h"

#include <algorithm>
#include <cstdio>

#include "profile/file_system.h"
#include "profile/save_journal.h"

namespace morvane::profile::win32 {

namespace fs = std::filesystem;

// Supports saving with Win32 calls: an error code becomes a short reason or a failed WriteResult,
// and handles are read and written at explicit offsets. WriteAt and ReadAt loop until the whole
// range is transferred or an error ends it, and both build their position through At. The journal
// paths derive from the target's name alone, so the same target leads to the same names again.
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

// Sharing violations and write protection leave accessDenied false; they differ from the others
// only in their text.
WriteResult Failure(DWORD error) {
    WriteResult result = WriteResult::Failure(ErrorText(error));
    result.accessDenied = error == ERROR_ACCESS_DENIED;
    return result;
}

namespace {

// Win32 takes the offset as two 32-bit halves: 0x100000005 becomes OffsetHigh 1 and Offset 5.
OVERLAPPED At(std::uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

}  // namespace

// An error can come after earlier chunks have reached the file, so a non-zero result does not mean
// that nothing changed.
DWORD WriteAt(HANDLE file, std::uint64_t offset, std::span<const std::string_view> pieces,
              std::optional<fault::Operation> operation) {
    for (std::string_view piece : pieces) {
        while (!piece.empty()) {
            if (const int injected = operation ? fault::Inject(*operation) : 0) {
                return static_cast<DWORD>(injected);
            }
            // Each piece is chunked on its own: 150000 bytes go as 65536, 65536 and 18928, with
            // the fault plan asked before each.
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(piece.size(), 1u << 16));
            DWORD written = 0;
            OVERLAPPED at = At(offset);
            if (!WriteFile(file, piece.data(), chunk, &written, &at)) return GetLastError();
            piece.remove_prefix(written);
            offset += written;
        }
    }
    return 0;
}

bool ReadAt(HANDLE file, std::uint64_t offset, std::size_t length, std::string& out) {
    out.resize(length);
    std::size_t filled = 0;
    while (filled < length) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(length - filled, 1u << 30));
        DWORD read = 0;
        OVERLAPPED at = At(offset + filled);
        // A read of 0 bytes means the end of the file; without that test the loop would never
        // finish. On false, `out` still has its full length, though only its start may be filled.
        if (!ReadFile(file, out.data() + filled, chunk, &read, &at) || read == 0) return false;
        filled += read;
    }
    return true;
}

std::optional<FileIdentity> IdentityOf(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) return std::nullopt;
    FileIdentity identity;
    identity.volume = info.dwVolumeSerialNumber;
    // Widening to 64 bits comes first, since shifting a 32-bit value by 32 is undefined.
    identity.index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    identity.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    identity.links = info.nNumberOfLinks;
    identity.attributes = info.dwFileAttributes;
    return identity;
}

std::wstring TemporaryPrefix(const fs::path& target) {
    return L"." + target.filename().wstring() + L".morvane-";
}

// For c5ee.ini this gives .c5ee.ini.morvane-journal, so a search by TemporaryPrefix finds the
// journal too.
fs::path JournalBeside(const fs::path& target) {
    return target.parent_path() / (TemporaryPrefix(target) + L"journal");
}

fs::path JournalInStateDirectory(const fs::path& target) {
    const std::string full = JournalTarget(target);
    const std::string_view piece(full);
    // Sixteen hexadecimal digits and the terminating null; a digest of 255 ends the name in
    // -00000000000000ff.journal.
    char id[17];
    std::snprintf(id, sizeof id, "%016llx",
                  static_cast<unsigned long long>(DigestOf(std::span(&piece, 1))));
    return StateDirectory() /
           (target.filename().wstring() + L"-" + std::wstring(id, id + 16) + L".journal");
}

}  // namespace morvane::profile::win32
