// The primitives of a file's replacement on Win32: a temporary held sharing only its reading, the
// access list, attributes and creation time a new file takes, renames by handle; and the leftovers
// that a crash left, found unheld, removed or moved into place.
#include <aclapi.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "files/file_primitives.h"
#include "files/win32/system_file.h"

namespace morvane::files {
namespace {

using fault::Operation;
using win32::AsHandle;
using win32::AsSystemFile;
using win32::Retrying;

// Gives the file that the handle, opened with DELETE access, the path `to` (absolute: a relative
// one would be taken from the current directory) on the same volume, in one step, replacing a
// file of that name where `replace`, else refused by one. The error, or 0.
DWORD RenameHeld(HANDLE file, const NativePath& to, bool replace) {
    const std::wstring& wide = to.wide();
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

// Marks the file that the handle, opened with DELETE access, is to be removed once it is closed.
bool RemoveWhenClosed(HANDLE file) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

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

// The access list now, the attributes and creation time into `identity` for after the last
// write; false where the new file could not have all of it.
bool GiveIdentity(const std::wstring& path, HANDLE old, HANDLE temp, NewFileIdentity& identity) {
    FILE_BASIC_INFO oldBasic{};
    if (!GetFileInformationByHandleEx(old, FileBasicInfo, &oldBasic, sizeof oldBasic) ||
        (oldBasic.FileAttributes & kUngivenAttributes) || HasNamedStreams(path)) {
        return false;
    }
    const Security was(old, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION);
    const Security made(temp, OWNER_SECURITY_INFORMATION);
    if (!was.valid() || !made.valid() || !was.owner() || !made.owner() ||
        !EqualSid(was.owner(), made.owner())) {
        return false;
    }
    identity.created = oldBasic.CreationTime.QuadPart;
    identity.mode = oldBasic.FileAttributes ? oldBasic.FileAttributes : FILE_ATTRIBUTE_NORMAL;
    // An inherited list is inherited again from the same folder; a protected one is copied.
    const SECURITY_INFORMATION what =
        DACL_SECURITY_INFORMATION | (was.DaclProtected() ? PROTECTED_DACL_SECURITY_INFORMATION
                                                         : UNPROTECTED_DACL_SECURITY_INFORMATION);
    return SetSecurityInfo(temp, SE_FILE_OBJECT, what, nullptr, nullptr, was.dacl(), nullptr) ==
           ERROR_SUCCESS;
}

}  // namespace

int LookBeforeSaving(const NativePath& path, SaveLook& look) {
    return fault::Attempt(Operation::ReadPermissions, [&] {
        const DWORD attributes = GetFileAttributesW(path.wide().c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            look.missing = GetLastError() == ERROR_FILE_NOT_FOUND;
            return look.missing;
        }
        look.regular = !(attributes & FILE_ATTRIBUTE_DIRECTORY);
        look.readOnly = attributes & FILE_ATTRIBUTE_READONLY;
        return true;
    });
}

bool IsLink(const NativePath& path) {
    const DWORD attributes = GetFileAttributesW(path.wide().c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

int OpenToSave(const NativePath& path, OpenFile& file) {
    const std::wstring& wide = path.wide();
    // A program that holds it without sharing write access keeps the save out: said now, before
    // anything is written, once a moment's hold has been waited for.
    return fault::Attempt(Operation::OpenExisting, [&] {
        return Retrying([&] {
            file.Reset(
                AsSystemFile(CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
            return file.valid() ? DWORD{0} : GetLastError();
        });
    });
}

// Windows' own ntdll exports no `wine_get_version`, Wine's always does; looked up once. No Win32
// call of Wine reads or sets a file's mode.
bool NewFilesTakeOldPermissions() {
    static const bool underWine = [] {
        const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
    }();
    return !underWine || fault::replaceWherePermissionsAreLost;
}

NewFileIdentity IdentityOfANewFile() { return {FILE_ATTRIBUTE_NORMAL, 0}; }

int MakeTemporary(const NativePath& name, Temporary& temporary) {
    // Shared for reading only: no other start can take it (its clean-up asks for deletion), and
    // once it is renamed into place a read need not wait for its last flush.
    return fault::Attempt(Operation::CreateTemporary, [&] {
        const HANDLE file = CreateFileW(
            name.wide().c_str(), GENERIC_READ | GENERIC_WRITE | DELETE | READ_CONTROL | WRITE_DAC,
            FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            // A name that another save holds is as taken as one that a crash left.
            if (GetLastError() == ERROR_SHARING_VIOLATION) SetLastError(ERROR_FILE_EXISTS);
            return false;
        }
        temporary = {AsSystemFile(file), name};
        return true;
    });
}

int HoldTemporary(Temporary&) {
    return fault::Attempt(Operation::LockTemporary, [] { return 0; });
}

bool GiveIdentityBeforeWrites(OpenFile& old, const NativePath& target, SystemFile temporary,
                              NewFileIdentity& identity) {
    const std::wstring& path = target.wide();
    bool given = false;
    const int injected = fault::Attempt(Operation::CopyAttributes, [&] {
        given = GiveIdentity(path, AsHandle(old.get()), AsHandle(temporary), identity);
        return 0;
    });
    if (injected || !given) return false;
    old.Reset();
    return true;
}

int GiveIdentityAfterWrites(SystemFile, SystemFile temporary, const NewFileIdentity& identity,
                            bool&) {
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = identity.mode;
    basic.CreationTime.QuadPart = identity.created;
    return fault::Attempt(Operation::SetPermissions, [&] {
        return SetFileInformationByHandle(AsHandle(temporary), FileBasicInfo, &basic,
                                          sizeof basic) != 0;
    });
}

int NameTemporary(Temporary& temporary, const NativePath& complete) {
    const int error = fault::Attempt(Operation::LinkTemporary, [&] {
        return Retrying([&] { return RenameHeld(AsHandle(temporary.file), complete, false); });
    });
    if (error == 0) temporary.name = complete;
    return error;
}

int ReplaceByTemporary(Temporary& temporary, const NativePath& target, bool mayReplace,
                       bool& heldOpen) {
    const std::wstring& path = target.wide();
    // A file open elsewhere may refuse the rename for a moment.
    const int error = fault::Attempt(Operation::Rename, [&] {
        return Retrying([&] {
            // A program holding the old file without sharing its deletion keeps the name from
            // being given to another file: that is told as what it is, a file in use.
            if (mayReplace) {
                const win32::Handle probe(
                    CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
                if (!probe.valid()) return GetLastError();
            }
            return RenameHeld(AsHandle(temporary.file), target, mayReplace);
        });
    });
    // Windows renames no file over one that another program has open, even one that shares its
    // deletion.
    heldOpen = mayReplace && static_cast<DWORD>(error) == ERROR_ACCESS_DENIED;
    if (error == 0) temporary.name = NativePath();
    return error;
}

void GiveUpTemporary(Temporary& temporary) {
    RemoveWhenClosed(AsHandle(temporary.file));
    CloseFile(temporary.file);
    temporary = {};
}

OpenFile OpenUnheldLeftover(const NativePath& path) {
    // A save holds its own without sharing from creation to end.
    OpenFile file(AsSystemFile(CreateFileW(path.wide().c_str(), GENERIC_READ | DELETE, 0, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr)));
    const auto facts = file.valid() ? FactsOf(file.get()) : std::nullopt;
    if (!facts || !facts->plain || facts->links != 1) file.Reset();
    return file;
}

void RemoveHeld(SystemFile file, const NativePath&) { RemoveWhenClosed(AsHandle(file)); }

bool MoveHeldInto(SystemFile file, const NativePath&, const NativePath& to) {
    return RenameHeld(AsHandle(file), to, false) == 0;
}

}  // namespace morvane::files
