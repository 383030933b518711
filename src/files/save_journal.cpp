// The journal's byte format and its digest.
#include "files/save_journal.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

namespace morvane::files {
namespace {

// The one format of a journal, and the one before it (0.5.0's, the same but for the new tail),
// which a start after a crash of that version still replays. The journal lives only from a save's
// start to its end, or to the next start after a crash: a journal of any other format is another
// Morvane's, to be put right by that Morvane, and is never replayed or removed here.
constexpr std::string_view kFormatLinePrefix = "morvane save journal ";
// Both format lines have the same length, and DecodeJournal counts on it: it strips kMagic.size()
// bytes whichever of the two a journal starts with.
constexpr std::string_view kMagic = "morvane save journal 5\n";
constexpr std::string_view kMagicWithoutNewTail = "morvane save journal 4\n";

// The four-lane digest: odd constants with well-mixed bits, each lane a multiply-rotate chain, so
// that the four run side by side in the processor. Enough to tell a torn write from a whole one.
constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ull;
constexpr std::uint64_t kPrime4 = 0x85EBCA77C2B2AE63ull;
constexpr std::uint64_t kPrime5 = 0x27D4EB2F165667C5ull;

// A word's bytes as a little-endian number, whatever the machine's order.
template <typename Word>
Word LoadLittleEndian(const char* at) {
    Word value;
    if constexpr (std::endian::native == std::endian::little) {
        // Copied rather than read through a cast pointer, since the bytes may lie at any
        // alignment.
        std::memcpy(&value, at, sizeof value);
    } else {
        value = 0;
        for (std::size_t i = sizeof value; i > 0; --i) {
            // Runs from the last byte to the first, so the first ends up lowest: 34 12 00 00 gives
            // 0x1234.
            value = static_cast<Word>(value << 8) | static_cast<unsigned char>(at[i - 1]);
        }
    }
    return value;
}

std::uint64_t Load64(const char* at) { return LoadLittleEndian<std::uint64_t>(at); }
// Widened to 64 bits, so that the multiplication in Lanes::value() is done in 64 bits too.
std::uint64_t Load32(const char* at) { return LoadLittleEndian<std::uint32_t>(at); }

// The sum and both products wrap modulo 2^64, which unsigned arithmetic defines; the digest needs
// that wrapping.
std::uint64_t Round(std::uint64_t lane, std::uint64_t input) {
    return std::rotl(lane + input * kPrime2, 31) * kPrime1;
}

std::uint64_t MergeLane(std::uint64_t hash, std::uint64_t lane) {
    return (hash ^ Round(0, lane)) * kPrime1 + kPrime4;
}

// The digest of `length` bytes of the file from `offset` on, read a megabyte at a time.
std::optional<std::uint64_t> DigestOfFile(const ReadFileBytes& read, std::uint64_t offset,
                                          std::uint64_t length) {
    Digest digest;
    while (length > 0) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(length, std::uint64_t{1} << 20));
        const auto chunk = read(offset, n);
        if (!chunk) return std::nullopt;
        digest.Add(*chunk);
        // Moves on by the length asked for, not by the chunk's own, so `read` must give exactly
        // `n` bytes or nullopt.
        offset += n;
        length -= n;
    }
    return digest.value();
}

// Reads one number and the blank or line break after it.
bool TakeNumber(std::string_view& in, std::uint64_t& value, int base = 10) {
    const auto [end, error] = std::from_chars(in.data(), in.data() + in.size(), value, base);
    // A number too large for 64 bits is refused, and so is one that runs to the end of the input:
    // the byte after it has to exist, as the next line steps over it.
    if (error != std::errc() || end == in.data() + in.size()) return false;
    in.remove_prefix(static_cast<std::size_t>(end - in.data()) + 1);
    return true;
}

}  // namespace

// Filled from the last digit backwards, the rest staying zeros: 0x1f becomes 000000000000001f. The
// fixed width is what lets DecodeJournal cut the trailer off by its size.
std::string SixteenHexDigits(std::uint64_t value) {
    std::string text(16, '0');
    for (std::size_t i = text.size(); i > 0 && value != 0; --i, value >>= 4) {
        text[i - 1] = "0123456789abcdef"[value & 0xf];
    }
    return text;
}

// The lanes follow XXH64 with a zero seed. Changing a start value, a constant or a step changes
// every digest, and a journal already on disk would no longer match its trailer.
Digest::Lanes::Lanes() : lanes_{kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1} {}

// Takes the whole 32-byte stripes off the front of `bytes` and leaves the caller the rest, 0 to 31
// bytes: of 70 bytes, 64 are mixed in and 6 remain.
void Digest::Lanes::AddStripes(std::string_view& bytes) {
    auto [a, b, c, d] = lanes_;
    const char* at = bytes.data();
    const char* const end = at + bytes.size() / 32 * 32;
    for (; at != end; at += 32) {
        a = Round(a, Load64(at));
        b = Round(b, Load64(at + 8));
        c = Round(c, Load64(at + 16));
        d = Round(d, Load64(at + 24));
    }
    lanes_ = {a, b, c, d};
    bytes.remove_prefix(static_cast<std::size_t>(at - bytes.data()));
}

void Digest::Lanes::Add(std::string_view bytes) {
    if (bytes.empty()) return;  // an empty view may have no storage at all
    total_ += bytes.size();
    // Bytes left by an earlier call come first, so that stripes fall in the same places however
    // the input is cut. With a 32-byte buffer holding 20, adding 50 completes a stripe with 12,
    // mixes 32 directly and keeps 6.
    if (pendingSize_ > 0) {
        const std::size_t n = std::min(bytes.size(), pending_.size() - pendingSize_);
        std::memcpy(pending_.data() + pendingSize_, bytes.data(), n);
        pendingSize_ += n;
        bytes.remove_prefix(n);
        // Still no full stripe: going on would copy over the pending bytes from their start.
        if (pendingSize_ < pending_.size()) return;
        std::string_view stripe(pending_.data(), pending_.size());
        AddStripes(stripe);
        pendingSize_ = 0;
    }
    AddStripes(bytes);
    std::memcpy(pending_.data(), bytes.data(), bytes.size());
    pendingSize_ = bytes.size();
}

// Feeds the word lowest byte first, so that the digest is the same whatever the machine's byte
// order.
void Digest::Lanes::AddWord(std::uint64_t word) {
    std::array<char, 8> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(word >> (8 * i));
    Add(std::string_view(bytes.data(), bytes.size()));
}

std::uint64_t Digest::Lanes::value() const {
    const auto [a, b, c, d] = lanes_;
    std::uint64_t hash = kPrime5;
    // With less input than a full buffer no stripe was ever mixed in, so the lanes still hold
    // their start values and are left out.
    if (total_ >= pending_.size()) {
        hash = std::rotl(a, 1) + std::rotl(b, 7) + std::rotl(c, 12) + std::rotl(d, 18);
        for (const std::uint64_t lane : lanes_) hash = MergeLane(hash, lane);
    }
    hash += total_;
    // The pending bytes go in by eights, then at most one four, then singly: 15 bytes are one
    // eight, one four and three single ones.
    const char* at = pending_.data();
    const char* const end = at + pendingSize_;
    for (; end - at >= 8; at += 8)
        hash = std::rotl(hash ^ Round(0, Load64(at)), 27) * kPrime1 + kPrime4;
    if (end - at >= 4) {
        hash = std::rotl(hash ^ (Load32(at) * kPrime1), 23) * kPrime2 + kPrime3;
        at += 4;
    }
    for (; at != end; ++at) {
        // Without the cast, a byte of 0x80 or more would be negative where char is signed, and the
        // digest would differ between systems.
        hash = std::rotl(hash ^ (static_cast<unsigned char>(*at) * kPrime5), 11) * kPrime1;
    }
    hash = (hash ^ (hash >> 33)) * kPrime2;
    hash = (hash ^ (hash >> 29)) * kPrime3;
    return hash ^ (hash >> 32);
}

// A digest of digests: each run of kSegmentBytes is digested on its own, and its value goes into
// `lanes_` as one word. Segments are counted over all the input, so the way the caller cuts it
// does not matter, but the result is not the plain Lanes digest of the same bytes.
void Digest::Add(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t n = std::min(bytes.size(), kSegmentBytes - segmentSize_);
        segment_.Add(bytes.substr(0, n));
        segmentSize_ += n;
        bytes.remove_prefix(n);
        // Closed as soon as it is full, so `segmentSize_` is below kSegmentBetween calls and the
        // next round has room for at least one byte.
        if (segmentSize_ == kSegmentBytes) {
            lanes_.AddWord(segment_.value());
            segment_ = Lanes();
            segmentSize_ = 0;
        }
    }
}

std::uint64_t Digest::value() const {
    if (segmentSize_ == 0) return lanes_.value();
    // The unfinished segment goes into a copy, so that more can be added after a value was taken.
    Lanes withLastSegment = lanes_;
    withLastSegment.AddWord(segment_.value());
    return withLastSegment.value();
}

// The bounds between pieces leave no trace, so this can be compared with the digest of the same
// bytes read from a file in chunks.
std::uint64_t DigestOf(std::span<const std::string_view> pieces) {
    Digest digest;
    for (std::string_view piece : pieces) digest.Add(piece);
    return digest.value();
}

std::uint64_t TotalSize(std::span<const std::string_view> pieces) {
    std::uint64_t total = 0;
    for (std::string_view piece : pieces) total += piece.size();
    return total;
}

// Gives the length of the common start and its digest, or nullopt when a read fails. File "abcdef"
// against "abX" gives 2; against "abc" it gives 3, where the text ends first. Equal contents give
// the full length, which UpdateInPlace takes as nothing to write.
std::optional<Difference> FirstDifference(const ReadFileBytes& read, std::uint64_t fileSize,
                                          std::span<const std::string_view> pieces) {
    // Small enough to stay in the processor's cache between the comparison and the digest.
    constexpr std::uint64_t kChunk = 256 << 10;
    Digest head;
    std::uint64_t offset = 0;
    for (std::string_view piece : pieces) {
        while (!piece.empty()) {
            // The file ends before the text does. Without this check `n` would be 0 from here on
            // and the loop would never end.
            if (offset == fileSize) return Difference{offset, head.value()};
            const std::size_t n = static_cast<std::size_t>(
                std::min<std::uint64_t>({piece.size(), fileSize - offset, kChunk}));
            const auto chunk = read(offset, n);
            if (!chunk) return std::nullopt;
            if (std::memcmp(chunk->data(), piece.data(), n) == 0) {
                // Digested before the next read, which may reuse the buffer behind the chunk, as
                // the reader in UpdateInPlace does.
                head.Add(*chunk);
                offset += n;
                piece.remove_prefix(n);
                continue;
            }
            const auto same = static_cast<std::size_t>(
                std::mismatch(chunk->begin(), chunk->end(), piece.begin()).first - chunk->begin());
            head.Add(chunk->substr(0, same));
            return Difference{offset + same, head.value()};
        }
    }
    return Difference{offset, head.value()};
}

std::optional<JournalledFile> CompareWithJournal(const SaveJournal& journal, std::uint64_t fileSize,
                                                 const ReadFileBytes& read) {
    // A save only takes the file from its old length to its new one. With 100 old and 80 new
    // bytes, a file of 79 or 101 is not what it left.
    if (fileSize < std::min(journal.oldLength, journal.newLength) ||
        fileSize > std::max(journal.oldLength, journal.newLength)) {
        return JournalledFile::WrittenSince;
    }
    // The save writes nothing before `offset`, so a different head means that someone else wrote
    // there.
    const auto head = DigestOfFile(read, 0, journal.offset);
    if (!head) return std::nullopt;
    if (*head != journal.headDigest) return JournalledFile::WrittenSince;
    // The older format has only a digest of the new tail, so it can tell a finished save but not a
    // torn one from another program's bytes.
    if (!journal.recordsNewTail) {
        if (fileSize != journal.newLength) return JournalledFile::ToPutBack;
        const auto tail = DigestOfFile(read, journal.offset, journal.newLength - journal.offset);
        if (!tail) return std::nullopt;
        return *tail == journal.newTailDigest ? JournalledFile::New : JournalledFile::ToPutBack;
    }
    // Every byte that a crash of the save can leave is its old one or its new one, whatever order
    // the disk kept its writes in; any other is another program's.
    const std::string_view oldTail(journal.oldTail);
    const std::string_view newTail(journal.newTail);
    // A file of another length is not the new one, even if each byte it has matches the new tail.
    bool allNew = fileSize == journal.newLength;
    for (std::uint64_t at = journal.offset; at < fileSize;) {
        const std::size_t n = static_cast<std::size_t>(
            std::min<std::uint64_t>(fileSize - at, std::uint64_t{1} << 20));
        const auto chunk = read(at, n);
        if (!chunk) return std::nullopt;
        for (std::size_t i = 0; i < n; ++i) {
            // Past the end of a tail, that tail vouches for nothing. With old "abcd" and new
            // "aXc", a file tail of "aXcd" is a mix to put back, while "aZcd" was written since,
            // as Z is in neither.
            const std::uint64_t inTail = at + i - journal.offset;
            const bool old = inTail < oldTail.size() && (*chunk)[i] == oldTail[inTail];
            const bool fresh = inTail < newTail.size() && (*chunk)[i] == newTail[inTail];
            if (!old && !fresh) return JournalledFile::WrittenSince;
            allNew = allNew && fresh;
        }
        at += n;
    }
    return allNew ? JournalledFile::New : JournalledFile::ToPutBack;
}

std::uint64_t DigestOfHead(std::span<const std::string_view> pieces, std::uint64_t length) {
    Digest digest;
    for (std::string_view piece : pieces) {
        const std::uint64_t n = std::min<std::uint64_t>(length, piece.size());
        digest.Add(piece.substr(0, static_cast<std::size_t>(n)));
        length -= n;
    }
    return digest.value();
}

// The result views the caller's pieces and copies nothing, so they must outlive it. Offset 5 over
// pieces of 3 and 4 bytes drops the first and gives the second from its byte 2. Pieces wholly
// before the offset, and empty ones, are left out.
std::vector<std::string_view> TailOf(std::span<const std::string_view> pieces,
                                     std::uint64_t offset) {
    std::vector<std::string_view> tail;
    for (std::string_view piece : pieces) {
        const std::uint64_t skip = std::min<std::uint64_t>(offset, piece.size());
        offset -= skip;
        if (skip < piece.size()) tail.push_back(piece.substr(static_cast<std::size_t>(skip)));
    }
    return tail;
}

// This is the order of the bytes on disk, which DecodeJournal cuts apart again. The views of head
// and trailer point into this object, so it must outlive them.
std::vector<std::string_view> JournalBytes::pieces() const {
    std::vector<std::string_view> all = {head, oldTail};
    all.insert(all.end(), newTail.begin(), newTail.end());
    all.push_back(trailer);
    return all;
}

JournalBytes EncodeJournal(const SaveJournal& j) {
    const std::string_view newTail(j.newTail);
    return EncodeJournal(j, std::span(&newTail, 1));
}

// The new tail comes from the argument, and `j.newTail` is not looked at: UpdateInPlace passes
// views of its text without copying it into the journal.
JournalBytes EncodeJournal(const SaveJournal& j, std::span<const std::string_view> newTail) {
    JournalBytes bytes{std::string(kMagic), j.oldTail, {newTail.begin(), newTail.end()}, {}};
    // The order of the numbers must match that of the TakeNumber calls in DecodeJournal.
    for (const std::uint64_t n : {j.volume, j.fileId, j.offset, j.oldLength, j.newLength,
                                  static_cast<std::uint64_t>(j.target.size()),
                                  static_cast<std::uint64_t>(j.oldTail.size())}) {
        bytes.head += std::to_string(n) + ' ';
    }
    bytes.head += SixteenHexDigits(j.newTailDigest) + ' ' + SixteenHexDigits(j.headDigest);
    bytes.head += ' ' + std::to_string(j.mode) + ' ' + std::to_string(j.capability.size()) + '\n';
    // Target and capability need no separator or escaping, since their sizes stand in the line of
    // numbers.
    bytes.head += j.target;
    bytes.head += j.capability;
    Digest digest;
    // The trailer is still empty here, so the digest covers just what comes before it.
    for (const std::string_view piece : bytes.pieces()) digest.Add(piece);
    bytes.trailer = SixteenHexDigits(digest.value()) + '\n';
    return bytes;
}

DecodedJournal DecodeJournal(std::string_view bytes) {
    const std::size_t lineEnd = bytes.find('\n');
    const bool withNewTail = bytes.starts_with(kMagic);
    // Only a complete first line counts as another format; one torn before its line break falls
    // through to the empty result below.
    if (lineEnd != std::string_view::npos && bytes.starts_with(kFormatLinePrefix) && !withNewTail &&
        !bytes.starts_with(kMagicWithoutNewTail)) {
        return {JournalState::OtherFormat, {}, std::string(bytes.substr(0, lineEnd))};
    }
    // Sixteen hex digits and the line break that EncodeJournal ends with.
    constexpr std::size_t kTrailer = 17;
    if ((!withNewTail && !bytes.starts_with(kMagicWithoutNewTail)) ||
        bytes.size() < kMagic.size() + kTrailer) {
        return {};
    }
    const std::string_view body = bytes.substr(0, bytes.size() - kTrailer);
    std::string_view trailer = bytes.substr(body.size());
    std::uint64_t written = 0;
    Digest digest;
    digest.Add(body);
    // Checked before any field is read, so a journal cut short or changed on disk is turned away
    // as a whole.
    if (!TakeNumber(trailer, written, 16) || written != digest.value()) return {};

    SaveJournal j;
    std::string_view in = body.substr(kMagic.size());
    std::uint64_t targetSize = 0;
    std::uint64_t tailSize = 0;
    std::uint64_t mode = 0;
    std::uint64_t capabilitySize = 0;
    // The order of the tests matters: `offset` is held to both lengths, and the sizes to what is
    // left, before they are subtracted, as an unsigned difference below zero would wrap to a huge
    // number. With an old length of 100 and offset 60, the old tail must be 40 bytes, and the
    // parts must fill the body exactly.
    if (!TakeNumber(in, j.volume) || !TakeNumber(in, j.fileId) || !TakeNumber(in, j.offset) ||
        !TakeNumber(in, j.oldLength) || !TakeNumber(in, j.newLength) ||
        !TakeNumber(in, targetSize) || !TakeNumber(in, tailSize) ||
        !TakeNumber(in, j.newTailDigest, 16) || !TakeNumber(in, j.headDigest, 16) ||
        !TakeNumber(in, mode) || !TakeNumber(in, capabilitySize) || mode > 07777 ||
        j.oldLength > kMaxFileBytes || j.newLength > kMaxFileBytes || j.offset > j.oldLength ||
        j.offset > j.newLength || tailSize != j.oldLength - j.offset || targetSize > in.size() ||
        capabilitySize > in.size() - targetSize ||
        in.size() - targetSize - capabilitySize !=
            tailSize + (withNewTail ? j.newLength - j.offset : 0)) {
        return {};
    }
    j.mode = static_cast<std::uint32_t>(mode);
    j.target = std::string(in.substr(0, targetSize));
    j.capability = std::string(in.substr(targetSize, capabilitySize));
    j.oldTail = std::string(in.substr(targetSize + capabilitySize, tailSize));
    // Tells CompareWithJournal whether it can judge the file byte by byte or only by the new
    // tail's digest.
    j.recordsNewTail = withNewTail;
    if (withNewTail) j.newTail = std::string(in.substr(targetSize + capabilitySize + tailSize));
    return {JournalState::Complete, std::move(j), {}};
}

}  // namespace morvane::files
