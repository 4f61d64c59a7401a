#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace testing_support {

// Records of a USGS DEM file as written here: 1022 columns, then CR LF.
constexpr std::size_t kRecordBytes = 1024;

// Blocks of a profile of w written values: the first holds 146, each
// later one 170.
constexpr std::size_t profile_blocks(std::size_t w) { return w <= 146 ? 1 : 1 + (w - 146 + 169) / 170; }

inline std::string blanks(std::size_t n) { return std::string(n, ' '); }

// Where two outputs first differ, as record and column (both from 1) with
// a little context; empty when they are the same.
std::string first_difference(const std::string& expected, const std::string& actual);

// EXPECT_TRUE(SameBytes(expected, actual)) reports the first difference
// instead of two walls of text.
::testing::AssertionResult SameBytes(const std::string& expected, const std::string& actual);

}  // namespace testing_support
