// Win32 file calls of the profile service: shared reads and write-through atomic replacement.
#include <windows.h>

#include <string>

#include "profile/fault_injection.h"
#include "profile/file_system.h"

namespace morvane::profile {
namespace {

namespace fs = std::filesystem;

// Saves a file by writing a hidden temporary beside it, flushing and closing that, giving it the
// final attributes and renaming it over the target. Until the rename the old file is untouched, so
// a step that fails only has to remove the temporary. Failed wraps the main steps so that the
// fault plan can make them fail, and passes on a Windows error code, 0 for success; Failure turns
// that code into the reason shown to the user.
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

// The default argument is evaluated at the call, so Failure() has to come right after the failed
// Win32 call, before another one changes the last error.
WriteResult Failure(DWORD error = GetLastError()) {
    WriteResult result = WriteResult::Failure(ErrorText(error));
    result.accessDenied = error == ERROR_ACCESS_DENIED;
    return result;
}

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
        // Cleared before closing, so the destructor cannot close the same handle again even when
        // CloseHandle fails.
        h_ = INVALID_HANDLE_VALUE;
        return h == INVALID_HANDLE_VALUE || CloseHandle(h) != 0;
    }
    void Reset(HANDLE h) {
        Close();
        h_ = h;
    }

private:
    HANDLE h_;
};

// The Windows error of an operation: the fault plan's, or the call's own when the call fails.
template <typename Call>
DWORD Failed(fault::Operation operation, Call call) {
    // An injected error takes the place of the call, which is then not made at all.
    if (const int injected = fault::Inject(operation)) return static_cast<DWORD>(injected);
    return call() ? 0 : GetLastError();
}

// Written in chunks of at most 64 KiB, each one operation of its own.
DWORD WriteAll(HANDLE file, std::span<const std::string_view> pieces) {
    for (std::string_view piece : pieces) {
        while (!piece.empty()) {
            DWORD written = 0;
            const DWORD error = Failed(fault::Operation::Write, [&] {
                const DWORD chunk =
                    static_cast<DWORD>(std::min<std::size_t>(piece.size(), 1u << 16));
                return WriteFile(file, piece.data(), chunk, &written, nullptr) != 0;
            });
            if (error) return error;
            // Moves on by what was really written, so a short write resumes where it stopped; a
            // 150,000-byte piece normally takes writes of 65,536, 65,536 and 18,928 bytes.
            piece.remove_prefix(written);
        }
    }
    return 0;
}

}  // namespace

WriteResult ReplaceFileAtomically(const fs::path& path, std::span<const std::string_view> pieces) {
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    bool exists = true;
    DWORD error = Failed(fault::Operation::ReadPermissions, [&] {
        attributes = GetFileAttributesW(path.c_str());
        exists = attributes != INVALID_FILE_ATTRIBUTES;
        // A missing file is no error: exists is false and a new file is made. Other failures, a
        // missing directory among them, end the save.
        return exists || GetLastError() == ERROR_FILE_NOT_FOUND;
    });
    if (error) return Failure(error);
    if (exists) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            return WriteResult::Failure("it is not a regular file");
        }
        if (attributes & FILE_ATTRIBUTE_READONLY)
            return WriteResult::Failure("the file is read-only");
        // A program that holds the file open without sharing write access keeps us out: say so
        // now, rather than after the new bytes are written.
        Handle probe(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!probe.valid()) return Failure();
    }

    // In the target's own folder, so that the rename stays on one volume; process 1234 saves
    // app.ini through .app.ini.morvane-1234.
    const fs::path temp = path.parent_path() / (L"." + path.filename().wstring() + L".morvane-" +
                                                std::to_wstring(GetCurrentProcessId()));
    Handle file(INVALID_HANDLE_VALUE);
    error = Failed(fault::Operation::CreateTemporary, [&] {
        file.Reset(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_HIDDEN, nullptr));
        return file.valid();
    });
    if (error) return Failure(error);
    // The error is passed in before the cleanup, whose calls may change the last error. The file
    // is opened with no sharing, so its handle must be closed before it can be deleted.
    auto fail = [&](DWORD why) {
        file.Close();
        DeleteFileW(temp.c_str());
        return Failure(why);
    };
    if ((error = WriteAll(file.get(), pieces))) return fail(error);
    if ((error =
             Failed(fault::Operation::Flush, [&] { return FlushFileBuffers(file.get()) != 0; }))) {
        return fail(error);
    }
    // The unshared handle would also block the rename, so it is closed first, and a failed close
    // stops the save while the old file still stands.
    if ((error = Failed(fault::Operation::Close, [&] { return file.Close(); }))) return fail(error);
    error = Failed(fault::Operation::SetPermissions, [&] {
        // Also drops the temporary's hidden attribute, unless the old file was hidden itself.
        return SetFileAttributesW(temp.c_str(), exists ? attributes : FILE_ATTRIBUTE_NORMAL) != 0;
    });
    if (error) return fail(error);
    error = Failed(fault::Operation::Rename, [&] {
        return MoveFileExW(temp.c_str(), path.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    });
    if (error) return fail(error);
    return WriteResult::Success();
}

fs::path WindowsDirectory() {
    wchar_t buffer[MAX_PATH + 1];
    const UINT length = GetWindowsDirectoryW(buffer, MAX_PATH + 1);
    // On success the length leaves out the terminator; 0 means failure and a larger value is the
    // size needed, so the buffer is not used in either case.
    return length > 0 && length <= MAX_PATH ? fs::path(std::wstring(buffer, length))
                                            : fs::path(L"C:\\Windows");
}

}  // namespace morvane::profile
