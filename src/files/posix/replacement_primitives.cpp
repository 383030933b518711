// The primitives of a file's replacement on POSIX: O_TMPFILE and flock, the owner, extended
// attributes and mode a new file takes, linkat and renameat2; and the leftovers that a crash left,
// found unheld, removed or moved into place.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "files/file_primitives.h"
#include "files/posix/system_file.h"
#include "files/save_names.h"

namespace morvane::files {
namespace {

using fault::Operation;
using posix::Fd;
using posix::StillNamed;

// The names of the file's extended attributes; POSIX ACLs are among them, as system.posix_acl_*.
bool AttributeNames(int fd, std::vector<std::string>& names) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP;
    std::string list(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::flistxattr(fd, list.data(), list.size());
    if (got < 0) return false;
    list.resize(static_cast<std::size_t>(got));
    for (std::size_t at = 0; at < list.size();) {
        const std::size_t end = list.find('\0', at);
        names.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    return true;
}

// Removes the attributes of `to` that are not `kept`, such as the ACL that a new file takes from
// its directory's default ACL; false when one cannot be removed.
bool RemoveAttributesExcept(const std::vector<std::string>& kept, int to) {
    std::vector<std::string> names;
    if (!AttributeNames(to, names)) return false;
    for (const std::string& name : names) {
        if (std::find(kept.begin(), kept.end(), name) != kept.end()) continue;
        if (::fremovexattr(to, name.c_str()) != 0 && errno != ENODATA) return false;
    }
    return true;
}

// Gives the new file exactly the old one's extended attributes; false when one cannot be read,
// given to the new file or taken from it.
bool CopyEachAttribute(int from, int to) {
    std::vector<std::string> names;
    if (!AttributeNames(from, names) || !RemoveAttributesExcept(names, to)) return false;
    for (const std::string& name : names) {
        const ssize_t size = ::fgetxattr(from, name.c_str(), nullptr, 0);
        if (size < 0) return false;
        std::string value(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::fgetxattr(from, name.c_str(), value.data(), value.size());
        if (got < 0 ||
            ::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(got), 0) != 0) {
            return false;
        }
    }
    return true;
}

// Gives `from` the name `to` in one step where nothing has that name; a file system without that
// rename still refuses a link to a name that exists. The errno value, or 0.
int RenameWithoutReplacing(const NativePath& from, const NativePath& to) {
    if (::renameat2(AT_FDCWD, from.utf8().c_str(), AT_FDCWD, to.utf8().c_str(), RENAME_NOREPLACE) ==
        0) {
        return 0;
    }
    if (errno != EINVAL) return errno;
    if (::link(from.utf8().c_str(), to.utf8().c_str()) != 0) return errno;
    ::unlink(from.utf8().c_str());
    return 0;
}

}  // namespace

int LookBeforeSaving(const NativePath& path, SaveLook& look) {
    return fault::Attempt(Operation::ReadPermissions, [&] {
        struct stat st {};
        if (::stat(path.utf8().c_str(), &st) != 0) {
            look.missing = errno == ENOENT;
            return look.missing;
        }
        look.regular = S_ISREG(st.st_mode);
        look.readOnly = (st.st_mode & 0222) == 0;
        return true;
    });
}

bool IsLink(const NativePath& path) {
    struct stat named {};
    return ::lstat(path.utf8().c_str(), &named) == 0 && S_ISLNK(named.st_mode);
}

int OpenToSave(const NativePath& path, OpenFile& file) {
    return fault::Attempt(Operation::OpenExisting, [&] {
        file.Reset(
            ::open(path.utf8().c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        return file.valid();
    });
}

bool NewFilesTakeOldPermissions() { return true; }

NewFileIdentity IdentityOfANewFile() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return {static_cast<std::uint32_t>(0666 & ~mask), 0};
}

int MakeTemporary(const NativePath& name, Temporary& temporary) {
    return fault::Attempt(Operation::CreateTemporary, [&] {
        // Linking an unnamed file takes /proc; without it the file gets its name now.
        if (::access("/proc/self/fd", X_OK) == 0) {
            const int fd =
                ::open(FolderOf(name).utf8().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
            if (fd >= 0) {
                temporary = {fd, NativePath()};
                return true;
            }
        }
        const int fd =
            ::open(name.utf8().c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        temporary = {fd, name};
        return true;
    });
}

int HoldTemporary(Temporary& temporary) {
    return fault::Attempt(Operation::LockTemporary, [&] {
        if (::flock(Fd(temporary.file), LOCK_EX) != 0) return errno;
        // A named file is locked just after it is made, and in between a start's clean-up may
        // take it for a leftover and remove its name. The clean-up only removes a name while it
        // holds the file's lock, so once this lock is held the name either is still this file or
        // is gone for good: in that case the file is made again.
        struct stat held {};
        if (temporary.name.empty()) return 0;
        const bool still =
            ::fstat(Fd(temporary.file), &held) == 0 && StillNamed(temporary.name, held);
        return still ? 0 : EAGAIN;
    });
}

bool GiveIdentityBeforeWrites(OpenFile& old, const NativePath&, SystemFile temporary,
                              NewFileIdentity& identity) {
    bool given = false;
    const int injected = fault::Attempt(Operation::CopyAttributes, [&] {
        struct stat was {};
        struct stat made {};
        if (::fstat(Fd(old.get()), &was) != 0 || ::fstat(Fd(temporary), &made) != 0) return 0;
        identity.mode = was.st_mode & 07777;
        // Owner first: a change of owner clears the set-id bits that the mode then sets.
        given = (made.st_uid == was.st_uid && made.st_gid == was.st_gid) ||
                ::fchown(Fd(temporary), was.st_uid, was.st_gid) == 0;
        return 0;
    });
    return injected == 0 && given;
}

int GiveIdentityAfterWrites(SystemFile old, SystemFile temporary, const NewFileIdentity& identity,
                            bool& unkept) {
    return fault::Attempt(Operation::SetPermissions, [&] {
        // A write clears set-id bits and file capabilities, so both come after the last one.
        if (old != kNoFile && !CopyEachAttribute(Fd(old), Fd(temporary))) {
            unkept = true;
            return 0;
        }
        return ::fchmod(Fd(temporary), static_cast<mode_t>(identity.mode)) == 0 ? 0 : errno;
    });
}

int NameTemporary(Temporary& temporary, const NativePath& complete) {
    return fault::Attempt(Operation::LinkTemporary, [&] {
        int error = 0;
        if (temporary.name.empty()) {
            const std::string self = "/proc/self/fd/" + std::to_string(Fd(temporary.file));
            error = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, complete.utf8().c_str(),
                             AT_SYMLINK_FOLLOW) == 0
                        ? 0
                        : errno;
        } else {
            error = RenameWithoutReplacing(temporary.name, complete);
        }
        if (error == 0) temporary.name = complete;
        return error;
    });
}

int ReplaceByTemporary(Temporary& temporary, const NativePath& target, bool mayReplace, bool&) {
    const int error = fault::Attempt(Operation::Rename, [&] {
        if (!mayReplace) return RenameWithoutReplacing(temporary.name, target);
        return ::rename(temporary.name.utf8().c_str(), target.utf8().c_str()) == 0 ? 0 : errno;
    });
    if (error == 0) temporary.name = NativePath();
    return error;
}

void GiveUpTemporary(Temporary& temporary) {
    if (!temporary.name.empty()) ::unlink(temporary.name.utf8().c_str());
    CloseFile(temporary.file);
    temporary = {};
}

OpenFile OpenUnheldLeftover(const NativePath& path) {
    // A save holds its lock from the file's creation to its end, the name must still be the file
    // locked, and a save's file has no other link.
    OpenFile file(::open(path.utf8().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    const bool unheld = file.valid() && ::flock(Fd(file.get()), LOCK_EX | LOCK_NB) == 0 &&
                        ::fstat(Fd(file.get()), &st) == 0;
    if (!unheld || !StillNamed(path, st) || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        file.Reset();
    }
    return file;
}

void RemoveHeld(SystemFile, const NativePath& path) { ::unlink(path.utf8().c_str()); }

bool MoveHeldInto(SystemFile, const NativePath& from, const NativePath& to) {
    return ::renameat2(AT_FDCWD, from.utf8().c_str(), AT_FDCWD, to.utf8().c_str(),
                       RENAME_NOREPLACE) == 0;
}

}  // namespace morvane::files
