// The journal of a save in place: what a crash needs to put the file back to its old bytes.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_read.h"
#include "files/native_path.h"

namespace morvane::files {

// How long a save waits for another save's journal to go before it says another save is under way.
inline constexpr std::chrono::seconds kJournalWait{2};

// A journal holds at most a whole file that Morvane reads twice, as it was and as it is to be, and
// its header; a larger one is not read.
inline constexpr std::uint64_t kMaxJournalBytes = 2 * kMaxFileBytes + (std::uint64_t{1} << 20);

// A save in place changes only the bytes from `offset` on. Before the first of them is written,
// the journal holds them as they were, so a start after a crash can tell the two complete states
// apart: the new one (`newLength` bytes, the tail from `offset` on having `newTailDigest`) is
// kept, a file torn between them is put back to the old bytes, and a file that someone wrote
// since is left as it is: its bytes before `offset` no longer those of `headDigest`, its size
// outside the two lengths, or a byte from `offset` on that is neither the save's old one nor its
// new one there. The new tail itself is what tells the last; a journal of 0.5.0's format, which
// holds none, tells a file written since by the head and the size alone.
struct SaveJournal {
    std::string target;  // the file's path, as the system spells it
    // The file system holding the file: on POSIX its id from statfs where it has one, which a
    // remount keeps, else the device number (all that 0.2.0 recorded); on Windows the volume's
    // serial number. With `fileId`, it names the journal in the state directory.
    std::uint64_t volume = 0;
    std::uint64_t fileId = 0;  // which file this is: a file put in the target's place since is
                               // not touched
    std::uint64_t offset = 0;  // the first byte that the save changes
    std::uint64_t oldLength = 0;
    std::uint64_t newLength = 0;
    std::uint64_t newTailDigest = 0;
    std::uint64_t headDigest =
        0;                // of the bytes before `offset`, which the save leaves as they are
    std::string oldTail;  // the old bytes from `offset` to the old end
    std::string newTail;  // the new bytes from `offset` to the new end, where `recordsNewTail`
    bool recordsNewTail = false;
    // What the save's first write takes from a POSIX file, as it was before: its mode (the set-id
    // bits) and its `security.capability` attribute, empty when it had none.
    std::uint32_t mode = 0;
    std::string capability;
};

// A digest of bytes given in pieces, the same however they are cut: the four-lane digest of each
// segment of 256 KiB, and those digested in turn.
class Digest {
public:
    void Add(std::string_view bytes);
    std::uint64_t value() const;

    // The bytes of a segment.
    static constexpr std::size_t kSegmentBytes = std::size_t{256} << 10;

private:
    // The four-lane digest: whole stripes of 32 bytes, one lane of 8 bytes each; the rest waits.
    class Lanes {
    public:
        Lanes();
        void Add(std::string_view bytes);
        void AddWord(std::uint64_t word);  // as its eight bytes, lowest first
        std::uint64_t value() const;

    private:
        void AddStripes(std::string_view& bytes);

        std::uint64_t total_ = 0;
        std::array<std::uint64_t, 4> lanes_{};
        std::array<char, 32> pending_{};
        std::size_t pendingSize_ = 0;
    };

    Lanes lanes_;    // of the digests of the whole segments so far
    Lanes segment_;  // of the bytes of the segment under way
    std::size_t segmentSize_ = 0;
};

std::uint64_t DigestOf(std::span<const std::string_view> pieces);

// The value as sixteen lower-case hexadecimal digits, as a journal and its name spell a digest.
std::string SixteenHexDigits(std::uint64_t value);

std::uint64_t TotalSize(std::span<const std::string_view> pieces);

// `length` bytes of the file from `offset` on, valid until the next call; nullopt when they
// cannot be read.
using ReadFileBytes =
    std::function<std::optional<std::string_view>(std::uint64_t offset, std::size_t length)>;

// Where the file and the pieces first differ, and the digest of the bytes before that, which
// both have alike.
struct Difference {
    std::uint64_t offset = 0;
    std::uint64_t headDigest = 0;
};

// The first difference of the file of `fileSize` bytes and the pieces, the file read a chunk at a
// time and each chunk digested while it is at hand; nullopt when the file cannot be read.
std::optional<Difference> FirstDifference(const ReadFileBytes& read, std::uint64_t fileSize,
                                          std::span<const std::string_view> pieces);

// How the file that the journal is about stands against it.
enum class JournalledFile {
    WrittenSince,  // written by another since: left as it is
    New,           // holds the complete new bytes
    ToPutBack,     // torn between the old and the new bytes, or still the old ones
};

// How the file, now `fileSize` bytes, stands against the journal; nullopt when the file cannot be
// read.
std::optional<JournalledFile> CompareWithJournal(const SaveJournal& journal, std::uint64_t fileSize,
                                                 const ReadFileBytes& read);

// The digest of the first `length` bytes of the pieces.
std::uint64_t DigestOfHead(std::span<const std::string_view> pieces, std::uint64_t length);

// The pieces from `offset` on.
std::vector<std::string_view> TailOf(std::span<const std::string_view> pieces,
                                     std::uint64_t offset);

// The journal as bytes: a format line, a header line, the target and the capability, the old tail
// (a view of the journal's own), the new tail (views of the save's pieces, so that it is not held
// twice), and a digest of all of it.
struct JournalBytes {
    std::string head;
    std::string_view oldTail;
    std::vector<std::string_view> newTail;
    std::string trailer;
    std::vector<std::string_view> pieces() const;
};
// With the new tail given as the save's pieces from the offset on.
JournalBytes EncodeJournal(const SaveJournal& journal, std::span<const std::string_view> newTail);
// With the new tail that `journal` holds.
JournalBytes EncodeJournal(const SaveJournal& journal);

// What a journal's bytes are: one not written to its end, damaged since, or whose lengths and
// offset do not fit together is incomplete; one whose format line names a format other than this
// one and 0.5.0's is another Morvane's, kept and never replayed here.
enum class JournalState { Incomplete, OtherFormat, Complete };
struct DecodedJournal {
    JournalState state = JournalState::Incomplete;
    SaveJournal journal;     // when complete
    std::string formatLine;  // when of another format, without its line break
};
DecodedJournal DecodeJournal(std::string_view bytes);

// A journal that does not decode was torn while it was written, before its save touched the file,
// or damaged since, beside a file that its save may have torn. A save makes its journal's every
// write come after the file's last change, and writes the file only once the whole journal is
// flushed: so only a file last changed before the journal's last write is provably untouched by
// that save, and only beside such a file may a journal that does not decode go.
inline bool UntouchedByItsSave(const FileStamp& file, const FileStamp& journal) {
    return file.changed < journal.modified;
}

}  // namespace morvane::files
