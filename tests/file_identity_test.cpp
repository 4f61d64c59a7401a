// What tells two names of one file apart from two files.

#include <gtest/gtest.h>

#include "platform/file_identity.h"

namespace {

// The same file takes the same volume (device) and the same index (inode).
TEST(FileIdentity, SameFileNeedsBothNumbersAndKnownIdentities) {
    FileIdentity file{1, 7, true};
    EXPECT_TRUE(file.same_file({1, 7, true}));
    EXPECT_FALSE(file.same_file({2, 7, true}));
    EXPECT_FALSE(file.same_file({1, 8, true}));
    EXPECT_FALSE(file.same_file({1, 7, false}));
    EXPECT_FALSE(FileIdentity{}.same_file(FileIdentity{}));
}

}  // namespace
