// POSIX saves: the choice between replacing the file and updating it in place, and the
// replacement itself, which gives the new file everything the old one had.
#include <dirent.h>
#include <sys/file.h>
#include <sys/xattr.h>

#include <algorithm>
#include <vector>

#include "files/file_system.h"
#include "files/posix/system_file.h"
#include "files/reasons.h"
#include "files/replacement.h"
#include "files/save_in_place.h"
#include "files/save_names.h"
#include "files/save_recovery.h"

namespace morvane::files {
namespace {

namespace fs = std::filesystem;
using fault::Operation;
using posix::Descriptor;

// Removes the temporary files that Morvane 0.5.0's saves of `target` left under names of their
// own, which only a listing of the folder finds: a save's work, never a start's.
void RemoveTemporariesOf050(const fs::path& target) {
    const fs::path dir = posix::DirectoryOf(target);
    const std::string prefix = TemporaryPrefix(target.string());
    DIR* listing = ::opendir(dir.c_str());
    if (!listing) return;
    // Exactly the names that mkostemp and 0.5.0's own suffix make: six letters or digits.
    const auto madeBySave = [&](std::string_view name) {
        if (!name.starts_with(prefix) || name.size() != prefix.size() + 6) return false;
        return std::all_of(
            name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), [](char c) {
                return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            });
    };
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name(entry->d_name);
        if (madeBySave(name)) RemoveUnheldLeftover((dir / std::string(name)).string());
    }
    ::closedir(listing);
}

// Takes a save's fixed name by `take` (0, or the errno value; EEXIST where the name is taken,
// EAGAIN where it is to be tried again at once): a name that a crash left is removed, and one that
// another running save holds is waited for, a while. The errno value, EEXIST when it stays taken.
template <typename Take>
int TakeName(const fs::path& name, Take take) {
    const auto deadline = Now() + kJournalWait;
    for (int attempt = 0;; ++attempt) {
        const int error = take();
        if (error == EAGAIN && attempt < 100) continue;
        if (error != EEXIST) return error;
        RemoveUnheldLeftover(name.string());
        if (Now() >= deadline) return EEXIST;
        if (attempt > 0) Pause(std::chrono::milliseconds(10));
    }
}

// The temporary file of a replacement. Where the file system allows, it has no name until just
// before the rename, so that a crash leaves nothing behind; otherwise it has one at once. Either
// way its name is the one of save_names.h, which a start looks up, and it holds an exclusive lock
// while it lives, so that a start can tell a leftover from a file that another save still writes.
class TemporaryFile {
public:
    explicit TemporaryFile(const fs::path& target)
        : dir_(posix::DirectoryOf(target)),
          writing_(WritingTemporary(target.string()).utf8()),
          complete_(CompleteTemporary(target.string()).utf8()) {
        error_ = fault::Attempt(Operation::CreateTemporary, [&] { return Create(); });
    }
    ~TemporaryFile() {
        if (!name_.empty()) ::unlink(name_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return fd_.get(); }
    int error() const { return error_; }

    // Gives an unnamed file its name, still locked: the errno value, or 0.
    int Name() {
        return fault::Attempt(Operation::LinkTemporary, [&] {
            if (!name_.empty()) return 0;
            const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
            const int error = TakeName(complete_, [&] {
                return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, complete_.c_str(),
                                AT_SYMLINK_FOLLOW) == 0
                           ? 0
                           : errno;
            });
            if (error == 0) name_ = complete_;
            return error;
        });
    }
    // Renames the named file over `target`; a file that is to be new fails with EEXIST where
    // `target` has appeared meanwhile.
    int RenameOver(const fs::path& target, bool mayReplace) {
        const int error = fault::Attempt(Operation::Rename, [&] {
            if (mayReplace) return ::rename(name_.c_str(), target.c_str()) == 0;
            if (::renameat2(AT_FDCWD, name_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) ==
                0) {
                return true;
            }
            // A file system without that rename still refuses a link to a name that exists.
            if (errno != EINVAL || ::link(name_.c_str(), target.c_str()) != 0) return false;
            ::unlink(name_.c_str());
            return true;
        });
        if (error == 0) name_.clear();
        return error;
    }
    int Close() {
        return fault::Attempt(Operation::Close, [&] { return fd_.Close(); });
    }

private:
    // Makes the file, locked: the errno value, or 0.
    int Create() {
        // Linking an unnamed file takes /proc; without it the file gets its name now.
        if (::access("/proc/self/fd", X_OK) == 0) {
            fd_.Reset(::open(dir_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
        }
        if (fd_.valid()) {
            ::flock(fd_.get(), LOCK_EX);
            return 0;
        }
        // A named file is locked just after it is made, and in between a start's clean-up may
        // take it for a leftover and remove its name. The clean-up only removes a name while it
        // holds the file's lock, so once this lock is held the name either is still this file or
        // is gone for good: in that case the file is made again.
        const int error = TakeName(writing_, [&] {
            fd_.Reset(
                ::open(writing_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (!fd_.valid()) return errno;
            if (const int unlocked = fault::Attempt(
                    Operation::LockTemporary, [&] { return ::flock(fd_.get(), LOCK_EX) == 0; })) {
                // Let go, it is an unheld leftover: removed unless another save has the name now.
                fd_.Close();
                RemoveUnheldLeftover(writing_.string());
                return unlocked;
            }
            if (StillNamed(writing_)) return 0;
            fd_.Close();
            return EAGAIN;
        });
        if (error == 0) name_ = writing_;
        return error;
    }
    bool StillNamed(const fs::path& name) const {
        struct stat held {};
        struct stat named {};
        return ::fstat(fd_.get(), &held) == 0 && ::lstat(name.c_str(), &named) == 0 &&
               held.st_dev == named.st_dev && held.st_ino == named.st_ino;
    }

    fs::path dir_;
    fs::path writing_;
    fs::path complete_;
    std::string name_;
    Descriptor fd_;
    int error_ = 0;
};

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

// The same, as one step of the save under the fault plan.
bool CopyAttributes(int from, int to) {
    return fault::Attempt(Operation::CopyAttributes, [&] { return CopyEachAttribute(from, to); }) ==
           0;
}

// The file as it is before the save: open for reading and writing, or missing.
struct Existing {
    Descriptor fd;
    struct stat st {};
};

// True when the file that `st` describes (nullptr: none) is the one the save's text was made
// from, as it was then.
bool AsRead(const SaveBasis& basis, const struct stat* st) {
    switch (basis.expect) {
        case SaveBasis::Expect::Anything:
            return true;
        case SaveBasis::Expect::NoFile:
            return st == nullptr;
        case SaveBasis::Expect::SameFile:
            return st && posix::StampOf(*st) == basis.stamp;
    }
    return false;
}

// True when the file the text was made from has not changed since it was read: the save's own
// open file is asked where that is the file read.
bool SourceUnchanged(const SaveBasis& basis, const Existing* old) {
    if (!old || basis.expect != SaveBasis::Expect::SameFile) return true;
    struct stat st {};
    return ::fstat(old->fd.get(), &st) == 0 && posix::StampOf(st) == basis.stamp;
}

// Replaces the file by a new one renamed over it, with its owner, group, mode and attributes.
Replacement Replace(const fs::path& target, const Existing* old,
                    std::span<const std::string_view> pieces, const SaveBasis& basis) {
    TemporaryFile temp(target);
    // A name that another save keeps taken: that save is under way.
    const auto failure = [](int error) {
        return error == EEXIST ? WriteResult::Failure(kSaveUnderWay) : SystemFailure(error);
    };
    if (temp.fd() < 0) {
        const bool refused = temp.error() == EACCES || temp.error() == EPERM;
        if (old && refused) return UpdateInPlaceInstead();
        return Replaced(failure(temp.error()));
    }
    mode_t mode = 0666;
    if (old) {
        // Owner first: a change of owner clears the set-id bits that the mode then sets.
        struct stat tempSt {};
        ::fstat(temp.fd(), &tempSt);
        if ((tempSt.st_uid != old->st.st_uid || tempSt.st_gid != old->st.st_gid) &&
            ::fchown(temp.fd(), old->st.st_uid, old->st.st_gid) != 0) {
            return UpdateInPlaceInstead();
        }
        mode = old->st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    int error = posix::WriteAt(temp.fd(), 0, pieces, Operation::Write);
    // Another program cut or rewrote the file meanwhile: the copy is not what the text meant.
    if (error == 0 && !SourceUnchanged(basis, old)) {
        return Replaced(FileChangedFailure());
    }
    if (error) return Replaced(SystemFailure(error));
    // A write clears set-id bits and file capabilities, so both come after the last one.
    if (old && !CopyAttributes(old->fd.get(), temp.fd())) return UpdateInPlaceInstead();
    if ((error = fault::Attempt(Operation::SetPermissions,
                                [&] { return ::fchmod(temp.fd(), mode) == 0; }))) {
        return Replaced(SystemFailure(error));
    }
    if ((error = FlushFile(temp.fd(), Operation::Flush))) {
        return Replaced(SystemFailure(error));
    }
    if ((error = temp.Name())) return Replaced(failure(error));
    // The flush took long enough for another program to save meanwhile, by a rename of its own
    // over the name or by a write: a last look just before the rename keeps its file.
    if (old && (!posix::StillNamesFile(target, old->fd.get(), posix::StampOf(old->st)) ||
                !SourceUnchanged(basis, old))) {
        return Replaced(FileChangedFailure());
    }
    if ((error = temp.RenameOver(target, old != nullptr))) {
        // The save was made from the file's absence: what another program wrote since is kept,
        // and read for the next attempt.
        if (error == EEXIST && !old) return Replaced(FileChangedFailure());
        return Replaced(SystemFailure(error));
    }
    // The new file is in place with its bytes flushed: neither a failed close nor a directory that
    // cannot be flushed makes the save undone.
    temp.Close();
    posix::FlushDirectory(posix::DirectoryOf(target));
    return Replaced(WriteResult::Success());
}

// Opens the existing file for the save, `missing` set when there is none; a failure, with the
// reason, when it cannot be saved.
WriteResult OpenExisting(const fs::path& target, Existing& old, bool& missing) {
    int error = fault::Attempt(Operation::ReadPermissions, [&] {
        if (::stat(target.c_str(), &old.st) == 0) return true;
        missing = errno == ENOENT;
        return missing;
    });
    if (error) return SystemFailure(error);
    if (missing) return WriteResult::Success();
    if (!S_ISREG(old.st.st_mode)) return WriteResult::Failure(kNotARegularFile);
    if ((old.st.st_mode & 0222) == 0) return WriteResult::Failure(kReadOnlyFile);
    // Reading as well as writing: a file that cannot be read is never overwritten.
    error = fault::Attempt(Operation::OpenExisting, [&] {
        old.fd.Reset(
            ::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        return old.fd.valid() && ::fstat(old.fd.get(), &old.st) == 0;
    });
    if (error) return SystemFailure(error);
    if (!S_ISREG(old.st.st_mode)) return WriteResult::Failure(kNotARegularFile);
    return WriteResult::Success();
}

}  // namespace

WriteResult SaveFile(const NativePath& path, std::span<const std::string_view> pieces,
                     const SaveBasis& basis) {
    std::string why;
    const auto target = posix::FollowLinksSafely(path.utf8(), why);
    if (!target) return WriteResult::Failure(why);
    const fs::path dir = posix::DirectoryOf(*target);

    Existing old;
    bool missing = false;
    if (WriteResult opened = OpenExisting(*target, old, missing); !opened) return opened;
    const auto facts = missing ? std::nullopt : FactsOf(old.fd.get());
    if (!missing && !facts) return SystemFailure(errno);
    if (std::string blocked =
            facts ? WhyAJournalIsInTheWay(target->string(), old.fd.get(), *facts) : "";
        !blocked.empty()) {
        return WriteResult::Failure(blocked);
    }
    // Created, replaced or rewritten by another program since it was read: the text made from what
    // was read would undo that program's work.
    if (!AsRead(basis, missing ? nullptr : &old.st)) return FileChangedFailure();
    const bool dirTakesFiles = posix::DirectoryTakesNewFiles(dir);
    if (missing) {
        // A link whose file is gone makes that file, where its directory takes one; where it does
        // not, the link is what the person has to see to.
        if (!dirTakesFiles) {
            struct stat named {};
            const bool link = ::lstat(path.utf8().c_str(), &named) == 0 && S_ISLNK(named.st_mode);
            return WriteResult::Failure(link ? kDanglingLink : kReadOnlyDirectory);
        }
        return Replace(*target, nullptr, pieces, basis).result;
    }
    // A second link would keep the old bytes, and a directory that takes no new file leaves
    // nothing to rename; otherwise the replacement tells whether it can keep everything.
    if (old.st.st_nlink == 1 && dirTakesFiles) {
        RemoveTemporariesOf050(*target);
        Replacement replaced = Replace(*target, &old, pieces, basis);
        if (!replaced.updateInPlace) return replaced.result;
    }
    return UpdateInPlace(target->string(), old.fd.get(), *facts, pieces);
}

}  // namespace morvane::files
