// ParseValueText against an independent computation with exact decimal arithmetic.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "store/value_text.h"

namespace {

// The number the text starts with, as its exact integer part in decimal digits, and its sign.
struct Exact {
    bool negative = false;
    std::string integer;  // no fraction; may be empty (0)
};

Exact Reference(std::string_view text) {
    text = text.substr(0, 99);
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    Exact exact;
    if (i < text.size() && text[i] == '-') exact.negative = true, ++i;
    std::string digits;
    long fraction = 0;
    long exponent = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') digits += text[i++];
    if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') digits += text[i++], ++fraction;
        if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
            ++i;
            bool minus = false;
            if (i < text.size() && (text[i] == '+' || text[i] == '-')) minus = text[i++] == '-';
            // Past 2000 nothing changes: 10^2000 is a multiple of 2^32, and 10^-2000 leaves no
            // integer part of a number with at most 99 digits.
            while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
                exponent = std::min(2000L, exponent * 10 + (text[i++] - '0'));
            }
            if (minus) exponent = -exponent;
        }
    }
    const long shift = exponent - fraction;
    if (shift >= 0) {
        exact.integer = digits + std::string(static_cast<std::size_t>(shift), '0');
    } else if (static_cast<std::size_t>(-shift) < digits.size()) {
        exact.integer = digits.substr(0, digits.size() - static_cast<std::size_t>(-shift));
    }
    return exact;
}

// The low 32 bits of the decimal number, by long division by 2^32.
std::uint32_t Low32(const std::string& decimal) {
    std::uint64_t remainder = 0;
    for (char c : decimal)
        remainder = (remainder * 10 + static_cast<std::uint64_t>(c - '0')) % (1ULL << 32);
    return static_cast<std::uint32_t>(remainder);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Exact exact = Reference(text);
    std::uint32_t low = Low32(exact.integer);
    if (exact.negative) low = ~low + 1u;
    if (morvane::ParseValueText(text) != static_cast<std::int32_t>(low)) std::abort();
    return 0;
}
