/*
 * Compares two byte strings and, where they differ, describes the first difference for a test's
 * failure message. The position is found once, in bytes, and line, column and the excerpts around
 * it are all derived from it. An empty description means equal, which the gtest assertion relies
 * on.
 */
#include "support/same_bytes.h"

#include <algorithm>
#include <cstdio>

namespace testing_support {

namespace {

// Bytes shown on each side of the first difference.
constexpr std::size_t kWindow = 32;

// bytes[from, to) in double quotes, with \r, \n and other control and
// non-ASCII bytes escaped.
std::string visible(const std::string& bytes, std::size_t from, std::size_t to) {
    to = std::min(to, bytes.size());
    std::string out = "\"";
    for (std::size_t i = from; i < to; ++i) {
        // Where char is signed, bytes from 0x80 up would be negative, pass for control bytes and
        // print as \xffffff80.
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 32 || c > 126) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// The window of bytes from at on, or the end.
std::string from_on(const std::string& bytes, std::size_t at) {
    return at < bytes.size() ? visible(bytes, at, at + kWindow) : "(the end)";
}

}  // namespace

std::string first_difference(const std::string& expected, const std::string& actual) {
    auto [in_expected, in_actual] = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    // Only both ends together mean equal; if one string is a prefix of the other, the difference
    // lies at the shorter one's end.
    if (in_expected == expected.end() && in_actual == actual.end()) return {};
    std::size_t at = static_cast<std::size_t>(in_expected - expected.begin());
    std::size_t newline = at == 0 ? std::string::npos : expected.rfind('\n', at - 1);
    std::size_t line_start = newline == std::string::npos ? 0 : newline + 1;
    std::size_t line = 1 + static_cast<std::size_t>(std::count(expected.begin(), expected.begin() + at, '\n'));
    // Sizes are unsigned, so near the start the subtraction would wrap; the window begins at 0
    // instead.
    std::size_t before = at >= kWindow ? at - kWindow : 0;
    return "first difference at byte " + std::to_string(at) + " (line " + std::to_string(line) + ", column " +
           std::to_string(at - line_start + 1) + "); expected " + std::to_string(expected.size()) + " bytes, actual " +
           std::to_string(actual.size()) + "\n  before it, in both: " + visible(expected, before, at) +
           "\n  expected from it:   " + from_on(expected, at) + "\n  actual from it:     " + from_on(actual, at);
}

::testing::AssertionResult SameBytes(const std::string& expected, const std::string& actual) {
    std::string difference = first_difference(expected, actual);
    if (difference.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << difference;
}

}  // namespace testing_support
