// The system's errors on Win32 in the file layer's terms: what kind each is, and its words.
#include "files/win32/system_file.h"

#include <windows.h>

#include <string>

#include "files/file_primitives.h"
#include "files/reasons.h"

namespace morvane::files {

// Turns the calling thread's last error code into an ErrorKind that code can branch on and a text
// for a person. Codes travel as int and are cast back to DWORD before each switch. The two
// switches group codes separately: ERROR_DISK_FULL has its own words but is ErrorKind::Other.
// Fetch the code right after the failing call, since a later system call may overwrite it.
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
        // A missing folder counts as a missing file here; only ErrorText tells them apart.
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
        // The file layer's own code shares this switch, so it must differ from every system code
        // listed or the duplicate label will not compile.
        case static_cast<DWORD>(kChangedWhileRead):
            return Words(Trouble::ChangedWhileRead);
        default:
            break;
    }
    // The system's own words where Morvane has none; its number only where it has none either.
    wchar_t* text = nullptr;
    // The system allocates the buffer and stores its address in text, hence the cast. Inserts such
    // as %1 stay unexpanded because no arguments are passed.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason;
    if (length > 0) reason = AsReason(NativePath::FromWide(std::wstring_view(text, length)).utf8());
    // Freed only after reason has its own copy; null after a failed lookup, which LocalFree
    // accepts.
    LocalFree(text);
    // The number prints unsigned: a code of -5 without words gives "error 4294967291 of the
    // system".
    return reason.empty() ? "error " + std::to_string(error) + " of the system" : reason;
}

}  // namespace morvane::files
