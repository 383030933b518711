// Win32 saves that keep the file what it was: the choice between replacing the file and updating it
// in place, and the replacement itself.
#include <aclapi.h>
#include <windows.h>

#include <string>

#include "files/fault_injection.h"
#include "files/file_system.h"
#include "files/reasons.h"
#include "files/replacement.h"
#include "files/save_in_place.h"
#include "files/save_names.h"
#include "files/save_recovery.h"
#include "files/win32/system_file.h"

namespace morvane::files {
namespace {

using fault::Operation;
using win32::Handle;
using win32::Retrying;

// The security descriptor of an open file, freed when it goes.
class Security {
public:
    Security(HANDLE file, SECURITY_INFORMATION what)
        : error_(GetSecurityInfo(file, SE_FILE_OBJECT, what, &owner_, nullptr, &dacl_, nullptr,
                                 &descriptor_)) {}
    ~Security() { LocalFree(descriptor_); }
    Security(const Security&) = delete;
    Security& operator=(const Security&) = delete;
    bool valid() const { return error_ == ERROR_SUCCESS; }
    PSID owner() const { return owner_; }
    PACL dacl() const { return dacl_; }
    bool DaclProtected() const {
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        return GetSecurityDescriptorControl(descriptor_, &control, &revision) &&
               (control & SE_DACL_PROTECTED);
    }

private:
    PSID owner_ = nullptr;
    PACL dacl_ = nullptr;
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    DWORD error_;
};

// True when the file at `path` has a named stream beside its data, which a new file would not have.
bool HasNamedStreams(const std::wstring& path) {
    WIN32_FIND_STREAM_DATA stream{};
    const HANDLE search = FindFirstStreamW(path.c_str(), FindStreamInfoStandard, &stream, 0);
    if (search == INVALID_HANDLE_VALUE) return false;
    bool named = false;
    do {
        named = std::wstring_view(stream.cStreamName) != L"::$DATA";
    } while (!named && FindNextStreamW(search, &stream));
    FindClose(search);
    return named;
}

// Attributes that only the file system gives a file, or that a new one would change its storage
// for: a file that has them is updated in place.
constexpr DWORD kUngivenAttributes = FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_ENCRYPTED |
                                     FILE_ATTRIBUTE_SPARSE_FILE | FILE_ATTRIBUTE_REPARSE_POINT |
                                     FILE_ATTRIBUTE_OFFLINE;

// Gives the new file what a reader of the old one sees of it besides its bytes: its access control
// list now, and its attributes and creation time into `basic` for after the last write. False,
// before anything is given, where the new file could not have all of it (another owner, named
// streams, an attribute of the storage): the old file is then updated in place.
bool GiveIdentity(const std::wstring& path, HANDLE old, const win32::FileIdentity& identity,
                  HANDLE temp, FILE_BASIC_INFO& basic) {
    if ((identity.attributes & kUngivenAttributes) || HasNamedStreams(path)) return false;
    const Security was(old, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION);
    const Security made(temp, OWNER_SECURITY_INFORMATION);
    if (!was.valid() || !made.valid() || !was.owner() || !made.owner() ||
        !EqualSid(was.owner(), made.owner())) {
        return false;
    }
    FILE_BASIC_INFO oldBasic{};
    if (!GetFileInformationByHandleEx(old, FileBasicInfo, &oldBasic, sizeof oldBasic)) {
        return false;
    }
    basic.CreationTime = oldBasic.CreationTime;
    basic.FileAttributes = identity.attributes ? identity.attributes : FILE_ATTRIBUTE_NORMAL;
    // An inherited list is inherited again from the same folder; a protected one is copied.
    const SECURITY_INFORMATION what =
        DACL_SECURITY_INFORMATION | (was.DaclProtected() ? PROTECTED_DACL_SECURITY_INFORMATION
                                                         : UNPROTECTED_DACL_SECURITY_INFORMATION);
    return SetSecurityInfo(temp, SE_FILE_OBJECT, what, nullptr, nullptr, was.dacl(), nullptr) ==
           ERROR_SUCCESS;
}

// Whether a new file can be given the old one's permissions. Wine cannot: it turns the access list
// set on a new file into POSIX mode bits its own way (0775 from 0600, 0640, 0644 or 0664) and no
// Win32 call of it reads or sets a file's mode, so under Wine a replaced file would lose its mode.
// Windows' own ntdll exports no `wine_get_version`, Wine's always does; looked up once.
bool NewFilesTakeOldPermissions() {
    static const bool underWine = [] {
        const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
    }();
    return !underWine || fault::replaceWherePermissionsAreLost;
}

// Writes a new file beside the old one and puts it in its place. The new file is held, sharing only
// its reading, from its creation to its last step, so no other start's clean-up can take it, and it
// is renamed by that handle: a rename over an existing name is one step of the file system, so that
// the name leads to the old file or to the new one at every moment, and a crash anywhere leaves one
// of them whole (ReplaceFileW, which moves the old file aside first, may leave neither). Its name
// tells how far it got: the writing name until its bytes are flushed, the complete name after.
// `old` is the old file, open, and `asOpened` how it stood then: where the name no longer leads to
// that, another program saved meanwhile, and its file is kept.
Replacement Replace(const NativePath& target, Handle* old, const win32::FileIdentity* identity,
                    std::span<const std::string_view> pieces, const FileStamp* asOpened = nullptr) {
    const std::wstring path = win32::Wide(target.utf8());
    const std::wstring writing = win32::Wide(WritingTemporary(target).utf8());
    Handle temp;
    DWORD error = fault::Attempt(Operation::CreateTemporary, [&] {
        // Shared for reading only: no other start can take it (its clean-up asks for deletion),
        // and once it is renamed into place a read need not wait for its last flush. What a crash
        // left under the name goes with it; another save that holds it is waited for, a while.
        const auto deadline = Now() + kJournalWait;
        for (;;) {
            temp.Reset(CreateFileW(
                writing.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE | READ_CONTROL | WRITE_DAC,
                FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr));
            const DWORD why = temp.valid() ? DWORD{0} : GetLastError();
            if (why != ERROR_SHARING_VIOLATION || Now() >= deadline) return why;
            Pause(std::chrono::milliseconds(10));
        }
    });
    // A folder that refuses new files while the file itself may be written: common for a program
    // folder where only the settings file was made writable.
    if (error == ERROR_ACCESS_DENIED && old) return UpdateInPlaceInstead();
    if (error == ERROR_SHARING_VIOLATION) return Replaced(WriteResult::Failure(kSaveUnderWay));
    if (error) return Replaced(SystemFailure(error));
    // Until the rename, the old file is whole where it is: the new one may always go.
    const auto giveUp = [&] {
        win32::RemoveWhenClosed(temp.get());
        temp.Close();
    };
    const auto fail = [&](DWORD why) {
        giveUp();
        return Replaced(SystemFailure(why));
    };
    // What the new file is given of the old one is settled first, and the old file let go: a
    // program that renames its own file over the name meanwhile is not refused for it.
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (old) {
        if (fault::Attempt(Operation::CopyAttributes, [&] {
                return GiveIdentity(path, old->get(), *identity, temp.get(), basic);
            }) != 0) {
            giveUp();
            return UpdateInPlaceInstead();
        }
        old->Close();
    }
    if ((error = win32::WriteAt(temp.get(), 0, pieces, Operation::Write))) return fail(error);
    // After the last write, which may set the archive bit.
    error = fault::Attempt(Operation::SetPermissions, [&] {
        return SetFileInformationByHandle(temp.get(), FileBasicInfo, &basic, sizeof basic) != 0;
    });
    if (error) return fail(error);
    if ((error = FlushFile(win32::AsSystemFile(temp.get()), Operation::Flush))) return fail(error);
    // Over what a crash left under the complete name, where the file was in its place for the
    // start before this save to remove it.
    if ((error = fault::Attempt(Operation::LinkTemporary, [&] {
             return Retrying(
                 [&] { return win32::RenameHeld(temp.get(), CompleteTemporary(target), true); });
         }))) {
        return fail(error);
    }
    // A file open elsewhere may refuse the rename for a moment. The flush took long enough for
    // another program to save meanwhile: a last look just before the rename keeps its file.
    bool changed = false;
    error = fault::Attempt(Operation::Rename, [&] {
        return Retrying([&] {
            if (asOpened && !win32::StillNamesFile(path, *asOpened)) {
                changed = true;
                return DWORD{0};
            }
            // A program holding the old file without sharing its deletion keeps the name from
            // being given to another file: that is told as what it is, a file in use.
            if (old) {
                const Handle probe(
                    CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
                if (!probe.valid()) return GetLastError();
            }
            return win32::RenameHeld(temp.get(), target, old != nullptr);
        });
    });
    // The save was made from the file's absence: what another program wrote since is kept, and
    // read for the next attempt.
    if (changed || (!old && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS))) {
        giveUp();
        return Replaced(FileChangedFailure());
    }
    // Windows renames no file over one that another program has open, even one that shares its
    // deletion: such a file is updated in place instead, which its holder's sharing allows.
    if (old && error == ERROR_ACCESS_DENIED) {
        giveUp();
        return UpdateInPlaceInstead();
    }
    if (error) return fail(error);
    // The new file is in place with its bytes flushed: neither a failed flush of its new name nor a
    // failed close makes the save undone.
    win32::FlushDirectory(target.parent());
    fault::Attempt(Operation::Close, [&] { return temp.Close(); });
    return Replaced(WriteResult::Success());
}

// The file to save, opened for reading as well as writing: a file that cannot be read is never
// overwritten. Sharing everything, so that other readers and the IDE are not kept out.
HANDLE OpenForSaving(const NativePath& path) {
    return CreateFileW(win32::Wide(path.utf8()).c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

WriteResult SaveFile(const NativePath& given, std::span<const std::string_view> pieces,
                     const SaveBasis& basis) {
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    bool exists = true;
    DWORD error = fault::Attempt(Operation::ReadPermissions, [&] {
        attributes = GetFileAttributesW(win32::Wide(given.utf8()).c_str());
        exists = attributes != INVALID_FILE_ATTRIBUTES;
        return exists || GetLastError() == ERROR_FILE_NOT_FOUND;
    });
    if (error) return SystemFailure(error);
    // Created or removed by another program since it was read: read it again.
    if (basis.expect != SaveBasis::Expect::Anything &&
        exists != (basis.expect == SaveBasis::Expect::SameFile)) {
        return FileChangedFailure();
    }
    if (!exists) {
        RemoveTemporariesOfEarlierVersions(given);
        return Replace(given, nullptr, nullptr, pieces).result;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return WriteResult::Failure(kNotARegularFile);
    if (attributes & FILE_ATTRIBUTE_READONLY) return WriteResult::Failure(kReadOnlyFile);

    // A program that holds it without sharing write access keeps us out: say so now, before
    // anything is written.
    Handle file;
    error = fault::Attempt(Operation::OpenExisting, [&] {
        return Retrying([&] {
            file.Reset(OpenForSaving(given));
            return file.valid() ? DWORD{0} : GetLastError();
        });
    });
    if (error == ERROR_FILE_NOT_FOUND && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        return WriteResult::Failure(kDanglingLink);
    }
    if (error) return SystemFailure(error);
    if (GetFileType(file.get()) != FILE_TYPE_DISK) return WriteResult::Failure(kNotARegularFile);
    const auto identity = win32::IdentityOf(file.get());
    if (!identity) return SystemFailure(GetLastError());
    // A symbolic link or a junction on the way is followed: the file it leads to is saved under its
    // own name in its own folder, and the link stays a link.
    const NativePath target = win32::FinalPathOf(file.get()).value_or(given);
    const auto facts = FactsOf(win32::AsSystemFile(file.get()));
    if (!facts) return SystemFailure(GetLastError());
    if (std::string why = WhyAJournalIsInTheWay(target, win32::AsSystemFile(file.get()), *facts);
        !why.empty()) {
        return WriteResult::Failure(why);
    }
    // Replaced or rewritten by another program since it was read: the text made from what was
    // read would undo that program's work.
    const auto stamp = win32::StampOf(file.get());
    if (!stamp) return SystemFailure(GetLastError());
    if (basis.expect == SaveBasis::Expect::SameFile && *stamp != basis.stamp) {
        return FileChangedFailure();
    }
    // A second hard link would keep the old bytes if a new file took this name.
    if (identity->links == 1) {
        RemoveTemporariesOfEarlierVersions(target);
        // Where a new file would not get the old one's permissions, the file is updated in place,
        // and keeps them with its identity.
        if (NewFilesTakeOldPermissions()) {
            Replacement replaced = Replace(target, &file, &*identity, pieces, &*stamp);
            if (!replaced.updateInPlace) return replaced.result;
            // A replacement that gave way at its last step has let the file go: it is opened
            // again, and must still be the file that was read.
            if (!file.valid()) {
                error = fault::Attempt(Operation::OpenExisting, [&] {
                    file.Reset(OpenForSaving(target));
                    return file.valid();
                });
                if (error) return SystemFailure(error);
                if (win32::StampOf(file.get()) != stamp) return FileChangedFailure();
            }
        }
    }
    return UpdateInPlace(target, win32::AsSystemFile(file.get()), *facts, pieces);
}

}  // namespace morvane::files
