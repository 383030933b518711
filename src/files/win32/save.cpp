// Win32 saves that keep the file what it was: the choice between replacing the file and updating it
// in place, and the replacement itself.
#include "files/win32/save.h"

#include <windows.h>

#include <string>

#include "files/fault_injection.h"
#include "files/file_system.h"
#include "files/save_names.h"
#include "files/win32/system_file.h"

namespace morvane::files {
namespace {

using fault::Operation;
using win32::Failure;
using win32::Handle;

// A scanner or an indexer often holds a file that was just written for a moment, without sharing
// delete access; what it refuses is tried again, backing off, for about a second in all.
bool Momentary(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_ACCESS_DENIED;
}

template <typename Call>
DWORD Retrying(Call call) {
    DWORD error = call();
    for (DWORD wait = 15; Momentary(error) && wait <= 480; wait *= 2) {
        Sleep(wait);
        error = call();
    }
    return error;
}

// A replacement that would lose something of the old file gives way to an update in place.
constexpr std::optional<WriteResult> kUpdateInPlace = std::nullopt;

// Writes a new file beside the old one and puts it in its place. `asOpened` is how the old file
// stood when the save opened it: where the name no longer leads to that, another program saved
// meanwhile, and its file is kept.
std::optional<WriteResult> Replace(const NativePath& target, const win32::FileIdentity* old,
                                   std::span<const std::string_view> pieces,
                                   const FileStamp* asOpened = nullptr) {
    win32::RemoveStaleTemporaries(target);
    const std::wstring path = win32::Wide(target.utf8());
    const std::wstring temp = win32::Wide(
        (target.parent() / (TemporaryPrefix(target) + std::to_string(GetCurrentProcessId())))
            .utf8());
    // No sharing while it is written: a later save's clean-up then leaves it alone.
    Handle file;
    DWORD error = fault::Attempt(Operation::CreateTemporary, [&] {
        file.Reset(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_HIDDEN, nullptr));
        return file.valid();
    });
    // A folder that refuses new files while the file itself may be written: common for a program
    // folder where only the settings file was made writable.
    if (error == ERROR_ACCESS_DENIED && old) return kUpdateInPlace;
    if (error) return Failure(error);
    auto fail = [&](DWORD why) {
        file.Close();
        DeleteFileW(temp.c_str());
        return Failure(why);
    };
    if ((error = win32::WriteAt(file.get(), 0, pieces, Operation::Write))) return fail(error);
    if ((error =
             fault::Attempt(Operation::Flush, [&] { return FlushFileBuffers(file.get()) != 0; }))) {
        return fail(error);
    }
    if ((error = fault::Attempt(Operation::Close, [&] { return file.Close(); })))
        return fail(error);
    error = fault::Attempt(Operation::SetPermissions, [&] {
        return SetFileAttributesW(temp.c_str(), old ? old->attributes : FILE_ATTRIBUTE_NORMAL) != 0;
    });
    if (error) return fail(error);
    if (!old) {
        // ReplaceFileW needs a file to replace; a new one has nothing to keep, so a plain move,
        // which a file that another program created meanwhile refuses.
        error = fault::Attempt(Operation::Rename, [&] {
            return MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
        });
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
            DeleteFileW(temp.c_str());
            return FileChangedFailure();
        }
        return error ? fail(error) : WriteResult::Success();
    }
    // ReplaceFileW gives the new file the old one's ACL, attributes, alternate streams and
    // creation time.
    // What the replacement needs of the old file is asked for first, and waited for: a failed
    // ReplaceFileW may leave a backup copy of its own behind (Wine's does). The flush and that wait
    // take long enough for another program to save meanwhile: a last look just before the
    // replacement keeps its file.
    bool changed = false;
    error = fault::Attempt(Operation::Rename, [&] {
        const DWORD held = Retrying([&] {
            const Handle probe(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            return probe.valid() ? DWORD{0} : GetLastError();
        });
        if (held) return held;
        if (asOpened && !win32::StillNamesFile(path, *asOpened)) {
            changed = true;
            return DWORD{ERROR_FILE_INVALID};
        }
        return ReplaceFileW(path.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                            nullptr, nullptr)
                   ? DWORD{0}
                   : GetLastError();
    });
    if (changed) {
        DeleteFileW(temp.c_str());
        return FileChangedFailure();
    }
    // A file system that cannot replace keeping everything: the file is written in place.
    if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION ||
        error == ERROR_INVALID_PARAMETER) {
        DeleteFileW(temp.c_str());
        return kUpdateInPlace;
    }
    return error ? fail(error) : WriteResult::Success();
}

}  // namespace

WriteResult SaveFile(const NativePath& target, std::span<const std::string_view> pieces,
                     const SaveBasis& basis) {
    const std::wstring path = win32::Wide(target.utf8());
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    bool exists = true;
    DWORD error = fault::Attempt(Operation::ReadPermissions, [&] {
        attributes = GetFileAttributesW(path.c_str());
        exists = attributes != INVALID_FILE_ATTRIBUTES;
        return exists || GetLastError() == ERROR_FILE_NOT_FOUND;
    });
    if (error) return Failure(error);
    // Created or removed by another program since it was read: read it again.
    if (basis.expect != SaveBasis::Expect::Anything &&
        exists != (basis.expect == SaveBasis::Expect::SameFile)) {
        return FileChangedFailure();
    }
    if (!exists) return *Replace(target, nullptr, pieces);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return WriteResult::Failure("it is not a regular file");
    if (attributes & FILE_ATTRIBUTE_READONLY) return WriteResult::Failure("the file is read-only");

    // Reading as well as writing: a file that cannot be read is never overwritten. A program that
    // holds it without sharing write access keeps us out: say so now, before anything is written.
    Handle file;
    error = fault::Attempt(Operation::OpenExisting, [&] {
        return Retrying([&] {
            file.Reset(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            return file.valid() ? DWORD{0} : GetLastError();
        });
    });
    if (error) return Failure(error);
    const auto identity = win32::IdentityOf(file.get());
    if (!identity) return Failure(GetLastError());
    if (GetFileType(file.get()) != FILE_TYPE_DISK)
        return WriteResult::Failure("it is not a regular file");
    if (std::string why = win32::WhyAJournalIsInTheWay(target, *identity); !why.empty()) {
        return WriteResult::Failure(why);
    }
    // Replaced or rewritten by another program since it was read: the text made from what was
    // read would undo that program's work.
    const auto stamp = win32::StampOf(file.get());
    if (!stamp) return Failure(GetLastError());
    if (basis.expect == SaveBasis::Expect::SameFile && *stamp != basis.stamp) {
        return FileChangedFailure();
    }
    // A second hard link would keep the old bytes if a new file took this name.
    if (identity->links == 1) {
        file.Close();
        if (auto replaced = Replace(target, &*identity, pieces, &*stamp)) return *replaced;
        error = fault::Attempt(Operation::OpenExisting, [&] {
            file.Reset(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            return file.valid();
        });
        if (error) return Failure(error);
        return win32::UpdateInPlace(target, file.get(), *identity, pieces, /*journalBeside=*/false);
    }
    return win32::UpdateInPlace(target, file.get(), *identity, pieces, /*journalBeside=*/true);
}

}  // namespace morvane::files
