// A read that no save running meanwhile can tear: the same policy on every system, over each
// system's own look at the file and its journals.
#include <chrono>

#include "files/file_primitives.h"
#include "files/file_system.h"
#include "files/running_save.h"

namespace morvane::files {
namespace {

// A save in place takes milliseconds; one that holds its journal this long is stuck or stopped.
constexpr auto kLongestWait = std::chrono::seconds(2);
constexpr auto kPause = std::chrono::milliseconds(10);

// The file as it was before the running save began: its unchanged head and the old tail that the
// journal holds. As read where the head is not the one the journal is about.
FileRead AsBeforeTheSave(FileRead read, const SaveJournal& journal) {
    const std::string_view bytes = read.bytes.view();
    if (bytes.size() < journal.offset ||
        bytes.size() < std::min(journal.oldLength, journal.newLength) ||
        bytes.size() > std::max(journal.oldLength, journal.newLength)) {
        return read;
    }
    const std::string_view head = bytes.substr(0, static_cast<std::size_t>(journal.offset));
    if (DigestOf(std::span(&head, 1)) != journal.headDigest) return read;
    const std::size_t size = head.size() + journal.oldTail.size();
    auto buffer = std::make_unique<char[]>(size);
    std::copy(head.begin(), head.end(), buffer.get());
    std::copy(journal.oldTail.begin(), journal.oldTail.end(), buffer.get() + head.size());
    read.bytes = FileBytes(std::move(buffer), size);
    return read;
}

// True when the read is of the looked-at file, and not of one renamed over its name since.
bool OfTheLookedAtFile(const FileRead& read, const LookedAtFile& file) {
    return file.facts && read.stamp.device == file.facts->stamp.device &&
           read.stamp.inode == file.facts->stamp.inode;
}

}  // namespace

FileRead ReadSettledFile(const NativePath& path) {
    const std::chrono::milliseconds deadline = Now() + kLongestWait;
    // The file is found and looked at once, for what a crash left and for a save that runs after
    // the read; looked at again only where another file has taken its name.
    std::optional<LookedAtFile> file = LookAt(path);
    if (file && Recover(*file)) file = LookAt(path);
    for (;;) {
        FileRead read = ReadRegularFile(path);
        if (file && read.status == ReadStatus::Read && !OfTheLookedAtFile(read, *file)) {
            file = LookAt(path);
        }
        std::optional<SaveJournal> running = file ? RunningSave(*file) : std::nullopt;
        if (!running && (read.status != ReadStatus::Read || CurrentStamp(path) == read.stamp)) {
            return read;
        }
        if (Now() >= deadline) {
            if (running && read.status == ReadStatus::Read) {
                return AsBeforeTheSave(std::move(read), *running);
            }
            return read;
        }
        Pause(kPause);
    }
}

}  // namespace morvane::files
