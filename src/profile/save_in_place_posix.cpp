// POSIX update in place: the journal of the overwritten bytes made durable, then the file's tail.
#include <sys/mman.h>

#include <algorithm>
#include <vector>

#include "profile/file_system.h"
#include "profile/posix_file.h"
#include "profile/save_journal.h"
#include "profile/save_posix.h"

namespace morvane::profile::posix {
namespace {

namespace fs = std::filesystem;
using fault::Operation;

// A read-only view of a whole file, where it can be mapped.
class FileMapping {
public:
    FileMapping(int fd, std::size_t size) : size_(size) {
        if (size_ > 0) address_ = ::mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd, 0);
    }
    ~FileMapping() {
        if (valid()) ::munmap(address_, size_);
    }
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;
    bool valid() const { return address_ != MAP_FAILED; }
    std::string_view bytes() const { return {static_cast<const char*>(address_), size_}; }

private:
    std::size_t size_;
    void* address_ = MAP_FAILED;
};

// The journal file while the save needs it; removed when the save is given up before the file
// changed. Once the file has begun to change it is only removed when the file holds either
// whole state again.
class JournalFile {
public:
    explicit JournalFile(fs::path path) : path_(std::move(path)) {}
    ~JournalFile() {
        if (keep_) return;
        fd_.Reset();
        ::unlink(path_.c_str());
    }
    JournalFile(const JournalFile&) = delete;
    JournalFile& operator=(const JournalFile&) = delete;

    // The errno value of making the journal durable, name included, or 0.
    int Write(const std::string& bytes) {
        int error = Failure(Operation::CreateJournal, [&] {
            fd_.Reset(
                ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            return fd_.valid();
        });
        if (error) {
            keep_ = true;  // nothing of ours is there, maybe another save's journal
            return error;
        }
        const std::string_view piece(bytes);
        if ((error = WriteAt(fd_.get(), 0, std::span(&piece, 1), Operation::WriteJournal))) {
            return error;
        }
        error = Failure(Operation::FlushJournal, [&] { return ::fsync(fd_.get()) == 0; });
        return error ? error : FlushDirectory(DirectoryOf(path_));
    }
    void KeepForRecovery() { keep_ = true; }
    // Done with: the file holds one whole state. Left for the next start when it cannot go.
    void Remove() {
        keep_ = true;
        fd_.Reset();
        if (fault::Inject(Operation::RemoveJournal) == 0) ::unlink(path_.c_str());
    }

private:
    fs::path path_;
    Descriptor fd_;
    bool keep_ = false;
};

}  // namespace

WriteResult UpdateInPlace(const fs::path& target, int fd, const struct stat& st,
                          std::span<const std::string_view> pieces) {
    SaveJournal journal;
    journal.target = JournalTarget(target.string());
    journal.volume = static_cast<std::uint64_t>(st.st_dev);
    journal.fileId = static_cast<std::uint64_t>(st.st_ino);
    journal.oldLength = static_cast<std::uint64_t>(st.st_size);
    journal.newLength = TotalSize(pieces);
    // The file is compared where it lies in the page cache, without a copy, where it can be mapped.
    const FileMapping mapping(fd, static_cast<std::size_t>(journal.oldLength));
    std::string buffer;
    const ReadFileBytes read = [&](std::uint64_t offset,
                                   std::size_t length) -> std::optional<std::string_view> {
        if (mapping.valid())
            return mapping.bytes().substr(static_cast<std::size_t>(offset), length);
        if (!ReadAt(fd, static_cast<off_t>(offset), length, buffer)) return std::nullopt;
        return buffer;
    };
    int error = Failure(Operation::ReadOldBytes, [&] {
        const auto offset = FirstDifference(read, journal.oldLength, pieces);
        journal.offset = offset.value_or(0);
        const auto tail =
            offset
                ? read(journal.offset, static_cast<std::size_t>(journal.oldLength - journal.offset))
                : std::nullopt;
        if (tail) journal.oldTail = std::string(*tail);
        return tail.has_value();
    });
    if (error) return WriteResult::Failure(ErrnoText(error));
    if (journal.offset == journal.newLength && journal.newLength == journal.oldLength) {
        return WriteResult::Success();
    }
    const std::vector<std::string_view> tail = TailOf(pieces, journal.offset);
    journal.newTailDigest = DigestOf(tail);

    const bool beside = DirectoryTakesNewFiles(DirectoryOf(target));
    if (!beside) {
        std::error_code ec;
        const fs::path state = StateDirectory().utf8();
        if (fs::create_directories(state, ec)) {
            fs::permissions(state, fs::perms::owner_all, ec);
        }
    }
    JournalFile journalFile(beside ? JournalBeside(target) : JournalInStateDirectory(target));
    if ((error = journalFile.Write(EncodeJournal(journal)))) {
        return WriteResult::Failure(error == EEXIST ? "another save of the file is under way"
                                                    : ErrnoText(error));
    }
    // The pieces may be views of a mapping of this very file, whose bytes from the offset on are
    // about to be overwritten: the new tail is gathered first, so no byte is read once it changed.
    std::string newTail;
    newTail.reserve(static_cast<std::size_t>(journal.newLength - journal.offset));
    for (std::string_view piece : tail) newTail.append(piece);
    const std::string_view gathered(newTail);
    const off_t newLength = static_cast<off_t>(journal.newLength);
    error = WriteAt(fd, static_cast<off_t>(journal.offset), std::span(&gathered, 1),
                    Operation::WriteInPlace);
    if (!error)
        error = Failure(Operation::Truncate, [&] { return ::ftruncate(fd, newLength) == 0; });
    if (!error) error = Failure(Operation::FlushInPlace, [&] { return ::fsync(fd) == 0; });
    if (error) {
        if (!PutBack(fd, journal)) journalFile.KeepForRecovery();
        return WriteResult::Failure(ErrnoText(error));
    }
    journalFile.Remove();
    return WriteResult::Success();
}

}  // namespace morvane::profile::posix
