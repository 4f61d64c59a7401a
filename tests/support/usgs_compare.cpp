/*
 * Finds the first byte at which two strings part and words it as a report, which SameBytes turns
 * into a gtest result: an empty report means success.
 */
#include "support/usgs_compare.h"

#include <algorithm>
#include <cstdio>

namespace testing_support {

namespace {

std::string visible(const std::string& bytes, std::size_t from, std::size_t count) {
    std::string out;
    for (std::size_t i = from; i < std::min(bytes.size(), from + count); ++i) {
        // Unsigned, so that byte 0xE9 is 233 and prints as two hex digits; a negative value would
        // print as eight.
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 32 || c > 126) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

std::string first_difference(const std::string& expected, const std::string& actual) {
    std::size_t n = std::min(expected.size(), actual.size());
    std::size_t at = 0;
    while (at < n && expected[at] == actual[at]) ++at;
    // When one string is a prefix of the other, at stops at the shorter size, and that is the
    // offset reported.
    if (at == n && expected.size() == actual.size()) return {};
    std::size_t from = at >= 12 ? at - 12 : 0;
    // Offset 2050 gives record 2050 / 1024 + 1 = 3 and column 2050 % 1024 + 1 = 3.
    return "first difference at byte " + std::to_string(at) + ": record " + std::to_string(at / kRecordBytes + 1) +
           ", column " + std::to_string(at % kRecordBytes + 1) + "\n  expected ..." + visible(expected, from, 40) +
           "\n  actual   ..." + visible(actual, from, 40) + "\n  sizes: expected " + std::to_string(expected.size()) +
           ", actual " + std::to_string(actual.size());
}

::testing::AssertionResult SameBytes(const std::string& expected, const std::string& actual) {
    std::string difference = first_difference(expected, actual);
    if (difference.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << difference;
}

}  // namespace testing_support
