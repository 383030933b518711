// Lossless transcoding between UTF-16 settings files and the byte text that the INI scanner reads.
#include "profile/text_encoding.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace morvane::profile {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

template <bool kBigEndian>
std::uint16_t UnitAt(const unsigned char* unit) {
    return static_cast<std::uint16_t>(kBigEndian ? (unit[0] << 8) | unit[1]
                                                 : (unit[1] << 8) | unit[0]);
}

// Four code units read as one word: what makes any of them not ASCII, where the word holds them
// as they are and where it holds them byte-swapped.
constexpr std::uint64_t kNonAsciiUnits = 0xFF80FF80FF80FF80ull;
constexpr std::uint64_t kNonAsciiSwappedUnits = 0x80FF80FF80FF80FFull;

std::uint64_t WordAt(const unsigned char* at) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

template <bool kBigEndian>
bool AllAscii(std::uint64_t fourUnits) {
    constexpr bool kLoadedAsWritten = (std::endian::native == std::endian::big) == kBigEndian;
    return (fourUnits & (kLoadedAsWritten ? kNonAsciiUnits : kNonAsciiSwappedUnits)) == 0;
}

char* PutUtf8(std::uint16_t unit, char* p) {
    if (unit < 0x80) {
        *p++ = static_cast<char>(unit);
    } else if (unit < 0x800) {
        *p++ = static_cast<char>(0xC0 | (unit >> 6));
        *p++ = static_cast<char>(0x80 | (unit & 0x3F));
    } else {
        *p++ = static_cast<char>(0xE0 | (unit >> 12));
        *p++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (unit & 0x3F));
    }
    return p;
}

// Two plain passes, the length and then the bytes, into memory that nothing fills beforehand;
// settings files are nearly all ASCII, so each pass takes four such units at a time.
template <bool kBigEndian>
std::string_view Decode16(std::string_view bytes, std::unique_ptr<char[]>& storage) {
    const auto* units = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t count = bytes.size() / 2;
    std::size_t length = count;
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        if (AllAscii<kBigEndian>(WordAt(units + 2 * i))) continue;
        for (std::size_t k = i; k < i + 4; ++k) {
            const std::uint16_t unit = UnitAt<kBigEndian>(units + 2 * k);
            length += (unit >= 0x80) + (unit >= 0x800);
        }
    }
    for (; i < count; ++i) {
        const std::uint16_t unit = UnitAt<kBigEndian>(units + 2 * i);
        length += (unit >= 0x80) + (unit >= 0x800);
    }
    storage.reset(new char[length]);
    char* p = storage.get();
    constexpr std::size_t kLow = kBigEndian ? 1 : 0;  // where a unit's low byte is
    for (i = 0; i + 4 <= count; i += 4) {
        const unsigned char* at = units + 2 * i;
        if (AllAscii<kBigEndian>(WordAt(at))) {
            for (std::size_t k = 0; k < 4; ++k) p[k] = static_cast<char>(at[2 * k + kLow]);
            p += 4;
            continue;
        }
        for (std::size_t k = 0; k < 4; ++k) p = PutUtf8(UnitAt<kBigEndian>(at + 2 * k), p);
    }
    for (; i < count; ++i) p = PutUtf8(UnitAt<kBigEndian>(units + 2 * i), p);
    return {storage.get(), length};
}

// Inverse of Decode16 for the sequences it makes; any other byte, an overlong sequence's among
// them, stands for itself as a unit: a crafted value never becomes a line break or a NUL.
std::string Encode16(std::string_view text, bool bigEndian) {
    std::string out;
    out.reserve(text.size() * 2);
    auto put = [&](std::uint16_t unit) {
        const char hi = static_cast<char>(unit >> 8);
        const char lo = static_cast<char>(unit & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    };
    auto cont = [&](std::size_t at) {
        return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
    };
    auto low6 = [&](std::size_t at) { return static_cast<unsigned char>(text[at]) & 0x3F; };
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool three = c >= 0xE0 && c < 0xF0 && cont(i + 1) && cont(i + 2);
        const bool two = c >= 0xC0 && c < 0xE0 && cont(i + 1);
        const auto unit =
            static_cast<std::uint16_t>(three ? ((c & 0x0F) << 12) | (low6(i + 1) << 6) | low6(i + 2)
                                       : two ? ((c & 0x1F) << 6) | low6(i + 1)
                                             : c);
        if (three && unit >= 0x800) {
            put(unit);
            i += 3;
        } else if (two && unit >= 0x80) {
            put(unit);
            i += 2;
        } else {
            put(c);
            i += 1;
        }
    }
    return out;
}

// Each code unit is one sequence of the decoded text, so counting the bytes that begin a sequence
// gives the number of units.
std::size_t UnitsIn(std::string_view decoded) {
    std::size_t units = 0;
    for (char c : decoded) units += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return units;
}

}  // namespace

ProfileText::ProfileText(std::string_view raw) {
    if (raw.starts_with(kUtf16LeBom) || raw.starts_with(kUtf16BeBom)) {
        const bool bigEndian = raw.starts_with(kUtf16BeBom);
        encoding_ = bigEndian ? Encoding::Utf16Be : Encoding::Utf16Le;
        bom_ = raw.substr(0, 2);
        rawBody_ = raw.substr(2, (raw.size() - 2) / 2 * 2);
        oddByte_ = raw.substr(2 + rawBody_.size());
        decoded_ = bigEndian ? Decode16<true>(rawBody_, decodedBytes_)
                             : Decode16<false>(rawBody_, decodedBytes_);
        return;
    }
    if (raw.starts_with(kUtf8Bom)) bom_ = raw.substr(0, kUtf8Bom.size());
    rawBody_ = raw.substr(bom_.size());
}

std::vector<std::string_view> ProfileText::FilePieces(std::span<const Splice> splices,
                                                      std::vector<std::string>& encoded) const {
    std::vector<std::string_view> pieces{bom_};
    if (encoding_ == Encoding::Bytes) {
        for (std::string_view piece : SplicedPieces(rawBody_, splices)) pieces.push_back(piece);
        return pieces;
    }
    encoded.clear();
    encoded.reserve(splices.size());  // the pieces point into these strings: no reallocation
    for (const Splice& s : splices) {
        encoded.push_back(Encode16(s.replacement, encoding_ == Encoding::Utf16Be));
    }
    std::size_t decodedAt = 0;
    std::size_t rawAt = 0;
    for (std::size_t i = 0; i < splices.size(); ++i) {
        const Splice& s = splices[i];
        const std::size_t unchanged = 2 * UnitsIn(decoded_.substr(decodedAt, s.offset - decodedAt));
        pieces.push_back(rawBody_.substr(rawAt, unchanged));
        pieces.push_back(encoded[i]);
        rawAt += unchanged + 2 * UnitsIn(decoded_.substr(s.offset, s.length));
        decodedAt = s.offset + s.length;
    }
    pieces.push_back(rawBody_.substr(rawAt));
    pieces.push_back(oddByte_);
    return pieces;
}

}  // namespace morvane::profile
