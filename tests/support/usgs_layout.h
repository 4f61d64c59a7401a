#pragma once

// The layout of a USGS DEM file as the converter writes it, for the tests
// that take one apart: the record's length, the blocks of a profile, and
// the blanks that fill the fields.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "support/same_bytes.h"

namespace testing_support {

// Records of a USGS DEM file as written here: 1022 columns, then CR LF.
constexpr std::size_t kRecordBytes = 1024;

// Blocks of a profile of w written values: the first holds 146, each
// later one 170.
constexpr std::size_t profile_blocks(std::size_t w) { return w <= 146 ? 1 : 1 + (w - 146 + 169) / 170; }

inline std::string blanks(std::size_t n) { return std::string(n, ' '); }

}  // namespace testing_support
