// The file layer's primitives on Win32: handles opened, positioned I/O, lengths and flushes; a
// write takes nothing that a save must give back.
#include "files/file_primitives.h"

#include <windows.h>

#include <algorithm>

#include "files/reasons.h"
#include "files/win32/system_file.h"

namespace morvane::files {
namespace {

using win32::AsHandle;
using win32::AsSystemFile;
using win32::kShareAll;

OVERLAPPED At(std::uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

}  // namespace

bool CloseFile(SystemFile file) { return CloseHandle(AsHandle(file)) != 0; }

OpenFile OpenToLookAt(const NativePath& path, bool& missing) {
    OpenFile file(
        AsSystemFile(CreateFileW(path.wide().c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
    missing = !file.valid() && GetLastError() == ERROR_FILE_NOT_FOUND;
    return file;
}

OpenFile OpenToPutBack(const NativePath& path) {
    return OpenFile(
        AsSystemFile(CreateFileW(path.wide().c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
}

bool ReadAt(SystemFile file, std::uint64_t offset, std::size_t length, std::string& out) {
    out.resize(length);
    std::size_t filled = 0;
    while (filled < length) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(length - filled, 1u << 30));
        DWORD read = 0;
        OVERLAPPED at = At(offset + filled);
        // A read from a given offset past the end fails with ERROR_HANDLE_EOF: the file shrank
        // under us, as when a read gives nothing.
        const bool got = ReadFile(AsHandle(file), out.data() + filled, chunk, &read, &at) != 0;
        if (!got && GetLastError() != ERROR_HANDLE_EOF) return false;
        if (!got || read == 0) {
            SetLastError(static_cast<DWORD>(kChangedWhileRead));
            return false;
        }
        filled += read;
    }
    return true;
}

int WriteAt(SystemFile file, std::uint64_t offset, std::span<const std::string_view> pieces,
            std::optional<fault::Operation> step) {
    for (std::string_view piece : pieces) {
        while (!piece.empty()) {
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(piece.size(), 1u << 16));
            DWORD written = 0;
            OVERLAPPED at = At(offset);
            const int error = fault::Attempt(step, [&] {
                return WriteFile(AsHandle(file), piece.data(), chunk, &written, &at) != 0;
            });
            if (error) return error;
            piece.remove_prefix(written);
            offset += written;
        }
    }
    return 0;
}

int SetLength(SystemFile file, std::uint64_t length, std::optional<fault::Operation> step) {
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(length);
    return fault::Attempt(step, [&] {
        return SetFilePointerEx(AsHandle(file), at, nullptr, FILE_BEGIN) &&
               SetEndOfFile(AsHandle(file));
    });
}

int FlushFile(SystemFile file, std::optional<fault::Operation> step) {
    return fault::Attempt(step, [&] { return FlushFileBuffers(AsHandle(file)) != 0; });
}

int FlushFolder(const NativePath& folder) {
    return fault::Attempt(fault::Operation::FlushDirectory, [&] {
        // The flush asks for the right to add to the folder, which one that just took a name
        // gives.
        const win32::Handle handle(CreateFileW(folder.wide().c_str(), FILE_ADD_FILE, kShareAll,
                                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                               nullptr));
        if (!handle.valid()) return GetLastError();
        if (FlushFileBuffers(handle.get())) return DWORD{0};
        // A file system that keeps no such order of its own refuses the flush of a folder, and
        // asks nothing more.
        const DWORD error = GetLastError();
        return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED ||
                       error == ERROR_INVALID_PARAMETER || error == ERROR_WRITE_PROTECT
                   ? DWORD{0}
                   : error;
    });
}

TakenByWrites TakenBySave(SystemFile, const SaveJournal&, std::uint32_t) { return {}; }

int GiveBack(SystemFile, const TakenByWrites&) { return 0; }

std::string WhyTakenCannotBeGivenBack(SystemFile, const TakenByWrites&) { return {}; }

}  // namespace morvane::files
