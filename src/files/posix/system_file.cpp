// The system's errors on POSIX in the file layer's terms: what kind each is, and its words.
#include <cerrno>
#include <cstring>

#include "files/file_primitives.h"
#include "files/reasons.h"

namespace morvane::files {

// Sorts errno values in two separate ways: into kinds that code can branch on, and into words for
// the user. A value may thus have a kind but no fixed words: ENOTDIR counts as NotFound here,
// while ErrorText leaves it to the system's own text.
ErrorKind KindOfError(int error) {
    switch (error) {
        case EEXIST:
            return ErrorKind::NameTaken;
        case EACCES:
        case EPERM:
            return ErrorKind::NoAccess;
        case ETXTBSY:
        case EBUSY:
            return ErrorKind::InUse;
        case ENOENT:
        case ENOTDIR:
            return ErrorKind::NotFound;
        case EAGAIN:
        case EINTR:
            return ErrorKind::TryAgain;
        default:
            return ErrorKind::Other;
    }
}

std::string ErrorText(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return Words(Trouble::AccessDenied);
        case ETXTBSY:
        case EBUSY:
            return Words(Trouble::InUse);
        case ENOSPC:
        case EDQUOT:
            return Words(Trouble::DiskFull);
        case ENOENT:
            return Words(Trouble::NoFile);
        case EROFS:
            return Words(Trouble::ReadOnlyDisk);
        case EIO:
            return Words(Trouble::DiskError);
        // Shares the switch with errno values, so it must differ from each one listed here.
        case kChangedWhileRead:
            return Words(Trouble::ChangedWhileRead);
        default:
            return AsReason(std::strerror(error));
    }
}

// To be read straight after the failed call, since a later call may overwrite errno.
int fault::LastSystemError() { return errno; }

}  // namespace morvane::files
