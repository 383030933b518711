// Compares texts that may be megabytes long: a failure tells their sizes, digests and first
// difference, never their bytes, which gtest would print whole and diff line by line.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace morvane::testing {

// FNV-1a: enough to tell two texts of one size apart in a message.
inline std::uint64_t TextDigest(std::string_view text) {
    std::uint64_t digest = 14695981039346656037ull;
    for (const char c : text) digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return digest;
}

// For EXPECT_PRED_FORMAT2(SameText, expected, actual).
inline ::testing::AssertionResult SameText(const char* expectedName, const char* actualName,
                                           std::string_view expected, std::string_view actual) {
    if (expected == actual) return ::testing::AssertionSuccess();
    const auto describe = [](std::string_view text) {
        char digest[17];
        std::snprintf(digest, sizeof digest, "%016llx",
                      static_cast<unsigned long long>(TextDigest(text)));
        return std::to_string(text.size()) + " bytes, digest " + digest;
    };
    const std::size_t at = static_cast<std::size_t>(
        std::mismatch(expected.begin(), expected.begin() + std::min(expected.size(), actual.size()),
                      actual.begin())
            .first -
        expected.begin());
    const auto around = [at](std::string_view text) {
        return ::testing::PrintToString(std::string(text.substr(at, 32)));
    };
    return ::testing::AssertionFailure()
           << actualName << " is not " << expectedName << "\n  " << expectedName << ": "
           << describe(expected) << "\n  " << actualName << ": " << describe(actual)
           << "\n  first difference at byte " << at << ": " << around(expected) << " against "
           << around(actual);
}

}  // namespace morvane::testing
