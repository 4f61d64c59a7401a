#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace testing_support {

// Records of a USGS DEM file as written here: 1024 columns and CR LF.
constexpr std::size_t kRecordBytes = 1026;

inline std::string blanks(std::size_t n) { return std::string(n, ' '); }

// Where two outputs first differ, as record and column (both from 1) with
// a little context; empty when they are the same.
std::string first_difference(const std::string& expected, const std::string& actual);

// EXPECT_TRUE(SameBytes(expected, actual)) reports the first difference
// instead of two walls of text.
::testing::AssertionResult SameBytes(const std::string& expected, const std::string& actual);

}  // namespace testing_support
