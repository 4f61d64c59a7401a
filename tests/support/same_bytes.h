#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testing_support {

// Where two byte strings first differ: the offset, its line and column in
// expected (a record and its column, for a USGS file of 1024-byte
// records), both sizes, and a short window of bytes on each side, control
// bytes escaped; empty when they are the same.
std::string first_difference(const std::string& expected, const std::string& actual);

// EXPECT_TRUE(SameBytes(expected, actual)): every comparison of a file or
// of a transcript goes through it, so that a failure shows where the two
// part, never two whole files.
::testing::AssertionResult SameBytes(const std::string& expected, const std::string& actual);

}  // namespace testing_support
