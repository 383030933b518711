// The journal's byte format and its digest.
#include "profile/save_journal.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace morvane::profile {
namespace {

// Turns a SaveJournal into bytes and back, and decides whether a file caught halfway through an
// update must be put back. EncodeJournal writes the magic line, a line of numbers, the target and
// the old tail, then a digest of all of them; DecodeJournal accepts only bytes whose digest and
// lengths agree. FirstDifference, TailOf and the digests yield values that a journal records, and
// MustPutBack holds a file against them. File contents arrive through a ReadFileBytes callback,
// whose failure is passed on as nullopt.
constexpr std::string_view kMagic = "morvane save journal 2\n";

// FNV-1a: enough to tell a torn write from a whole one, which is all it is asked here.
constexpr std::uint64_t kPrime = 1099511628211ull;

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
        offset += n;
        length -= n;
    }
    return digest.value();
}

// Reads one number and the blank or line break after it.
bool TakeNumber(std::string_view& in, std::uint64_t& value, int base = 10) {
    const auto [end, error] = std::from_chars(in.data(), in.data() + in.size(), value, base);
    // A number that runs to the end of the input is refused, which keeps the + 1 below inside the
    // view.
    if (error != std::errc() || end == in.data() + in.size()) return false;
    in.remove_prefix(static_cast<std::size_t>(end - in.data()) + 1);
    return true;
}

}  // namespace

std::string SixteenHexDigits(std::uint64_t value) {
    std::string text(16, '0');
    // Fills from the right and leaves the leading zeros: 0x1f gives fourteen zeros, then "1f".
    // DecodeJournal relies on the fixed width to find the trailer.
    for (std::size_t i = text.size(); i > 0 && value != 0; --i, value >>= 4) {
        text[i - 1] = "0123456789abcdef"[value & 0xf];
    }
    return text;
}

void Digest::Add(std::string_view bytes) {
    // Without the cast, a signed char of 0x80 or more would be sign-extended and change the upper
    // bits of the state too.
    for (const char c : bytes) state_ = (state_ ^ static_cast<unsigned char>(c)) * kPrime;
}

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

// Counts the leading bytes that the file and the joined pieces share. For a file "a=1;b=2" and the
// pieces "a=1;" and "b=3", the first piece moves the offset to 4 and the second differs at its
// index 2, so the result is 6.
std::optional<std::uint64_t> FirstDifference(const ReadFileBytes& read, std::uint64_t fileSize,
                                             std::span<const std::string_view> pieces) {
    std::uint64_t offset = 0;
    for (std::string_view piece : pieces) {
        while (!piece.empty()) {
            // Also keeps n above zero; a zero n would compare equal and loop forever.
            if (offset == fileSize) return offset;
            const std::size_t n = static_cast<std::size_t>(
                std::min<std::uint64_t>({piece.size(), fileSize - offset, std::uint64_t{1} << 20}));
            const auto chunk = read(offset, n);
            if (!chunk) return std::nullopt;
            // Reads n bytes of the chunk, so a successful read has to deliver all of them.
            if (std::memcmp(chunk->data(), piece.data(), n) == 0) {
                offset += n;
                piece.remove_prefix(n);
                continue;
            }
            return offset + static_cast<std::uint64_t>(
                                std::mismatch(chunk->begin(), chunk->end(), piece.begin()).first -
                                chunk->begin());
        }
    }
    return offset;
}

std::optional<bool> MustPutBack(const SaveJournal& journal, std::uint64_t fileSize,
                                const ReadFileBytes& read) {
    // With lengths 100 and 80, a file of 120 or 70 bytes is no stage between old and new, so it is
    // left alone.
    if (fileSize < std::min(journal.oldLength, journal.newLength) ||
        fileSize > std::max(journal.oldLength, journal.newLength)) {
        return false;
    }
    const auto head = DigestOfFile(read, 0, journal.offset);
    if (!head) return std::nullopt;
    // An update writes only from the offset on, so a changed head means other contents, which the
    // old tail must not overwrite.
    if (*head != journal.headDigest) return false;
    // At the new length, only the tail's digest can tell a finished update from a partial one.
    if (fileSize != journal.newLength) return true;
    const auto tail = DigestOfFile(read, journal.offset, journal.newLength - journal.offset);
    if (!tail) return std::nullopt;
    return *tail != journal.newTailDigest;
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

// The views point into the caller's pieces, which must outlive them. With "abc", "def" and offset
// 4, the first piece is dropped and "ef" remains.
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

JournalBytes EncodeJournal(const SaveJournal& j) {
    JournalBytes bytes{std::string(kMagic), j.oldTail, {}};
    // Both sizes go ahead of the contents, which may hold any byte and so cannot be split at a
    // separator.
    for (const std::uint64_t n : {j.volume, j.fileId, j.offset, j.oldLength, j.newLength,
                                  static_cast<std::uint64_t>(j.target.size()),
                                  static_cast<std::uint64_t>(j.oldTail.size())}) {
        bytes.head += std::to_string(n) + ' ';
    }
    bytes.head += SixteenHexDigits(j.newTailDigest) + ' ' + SixteenHexDigits(j.headDigest) + '\n';
    bytes.head += j.target;
    Digest digest;
    digest.Add(bytes.head);
    digest.Add(bytes.oldTail);
    bytes.trailer = SixteenHexDigits(digest.value()) + '\n';
    return bytes;
}

std::optional<SaveJournal> DecodeJournal(std::string_view bytes) {
    constexpr std::size_t kTrailer = 17;
    // The length test also keeps the subtraction below from wrapping around.
    if (bytes.size() < kMagic.size() + kTrailer || !bytes.starts_with(kMagic)) return std::nullopt;
    const std::string_view body = bytes.substr(0, bytes.size() - kTrailer);
    std::string_view trailer = bytes.substr(body.size());
    std::uint64_t written = 0;
    Digest digest;
    digest.Add(body);
    if (!TakeNumber(trailer, written, 16) || written != digest.value()) return std::nullopt;

    std::string_view in = body.substr(kMagic.size());
    SaveJournal j;
    std::uint64_t targetSize = 0;
    std::uint64_t tailSize = 0;
    // The order matters: numbers are taken as EncodeJournal wrote them, and each bound is tested
    // before the subtraction that depends on it. An offset of 6 in an old length of 10 requires a
    // tail of exactly 4 bytes.
    if (!TakeNumber(in, j.volume) || !TakeNumber(in, j.fileId) || !TakeNumber(in, j.offset) ||
        !TakeNumber(in, j.oldLength) || !TakeNumber(in, j.newLength) ||
        !TakeNumber(in, targetSize) || !TakeNumber(in, tailSize) ||
        !TakeNumber(in, j.newTailDigest, 16) || !TakeNumber(in, j.headDigest, 16) ||
        j.oldLength > kMaxFileBytes || j.newLength > kMaxFileBytes || j.offset > j.oldLength ||
        j.offset > j.newLength || tailSize != j.oldLength - j.offset || targetSize > in.size() ||
        in.size() - targetSize != tailSize) {
        return std::nullopt;
    }
    j.target = std::string(in.substr(0, targetSize));
    j.oldTail = std::string(in.substr(targetSize));
    return j;
}

}  // namespace morvane::profile
