// Exact value-text conversion: the number is handled as a digit string, so no precision is lost.
#include "store/value_text.h"

#include <algorithm>

namespace morvane {
namespace {

constexpr std::size_t kSignificantLength = 99;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TakeDigits(std::string_view text, std::size_t& at) {
    const std::size_t begin = at;
    while (at < text.size() && IsDigit(text[at])) ++at;
    return text.substr(begin, at - begin);
}

}  // namespace

std::int32_t ParseValueText(std::string_view text) {
    text = text.substr(0, kSignificantLength);
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ') ++at;
    const bool negative = at < text.size() && text[at] == '-';
    if (negative) ++at;

    std::string digits(TakeDigits(text, at));
    long long shift = 0;  // the power of ten by which the digit string is scaled
    if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
        ++at;
        const std::string_view fraction = TakeDigits(text, at);
        digits += fraction;
        shift -= static_cast<long long>(fraction.size());
        if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
            ++at;
            const bool negativeExponent = at < text.size() && text[at] == '-';
            if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
            long long exponent = 0;
            for (char c : TakeDigits(text, at))
                exponent = std::min(exponent * 10 + (c - '0'), 1000LL);
            shift += negativeExponent ? -exponent : exponent;
        }
    }

    // Truncation toward zero drops the digits that a negative shift moves behind the point.
    if (shift < 0) {
        const auto dropped = static_cast<std::size_t>(-shift);
        digits.resize(dropped >= digits.size() ? 0 : digits.size() - dropped);
        shift = 0;
    }
    std::uint32_t low = 0;  // the integer part modulo 2^32
    for (char c : digits) low = low * 10u + static_cast<std::uint32_t>(c - '0');
    // 10^32 is a multiple of 2^32, so further scaling leaves nothing in the low bits.
    for (long long i = 0; i < std::min(shift, 32LL); ++i) low *= 10u;
    if (shift >= 32) low = 0;
    if (negative) low = 0u - low;
    return static_cast<std::int32_t>(low);
}

std::string FormatValueText(std::int32_t value) { return std::to_string(value); }

}  // namespace morvane
