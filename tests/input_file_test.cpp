// The buffered input file: the grid's values decoded a block at a time,
// from memory and from a file larger than a block, and the names that do
// not open.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/input_file.h"
#include "support/run.h"

namespace {

using Bytes = std::vector<unsigned char>;

// An input file reading the given bytes in memory.
struct Reading {
    explicit Reading(Bytes given) : bytes(std::move(given)) { file.open_memory(bytes.data(), bytes.size()); }
    Bytes bytes;
    InputFile file;
    InputFile& in() { return file; }
};

TEST(BlockRead, StopsAtTheLastValueHeldInFull) {
    // Three whole values, then one byte of a fourth; two more are missing.
    Reading r({0x34, 0x12, 0xF1, 0xD8, 0xFF, 0x7F, 0x05});
    std::int16_t values[6] = {0, 0, 0, 77, 77, 77};
    EXPECT_EQ(r.in().read_int16_le(values, 6), 3u);
    EXPECT_EQ(values[0], 4660);
    EXPECT_EQ(values[1], -9999);
    EXPECT_EQ(values[2], 32767);
    EXPECT_EQ(values[3], 77);  // nothing stored past them
    EXPECT_EQ(r.in().missing_bytes(), 5u);
    EXPECT_EQ(r.in().bytes_read(), 7u);
    EXPECT_EQ(r.in().read_int16_le(values, 2), 0u);
    EXPECT_EQ(r.in().missing_bytes(), 9u);
}

TEST(BlockRead, ValuesSplitAcrossFileBlocks) {
    // Larger than one read block, with an odd offset so that values straddle blocks.
    Bytes bytes = {0xAB};
    const std::size_t count = 1'500'000;
    for (std::size_t i = 0; i < count; ++i) {
        auto v = static_cast<std::uint16_t>(i * 7919);
        bytes.push_back(static_cast<unsigned char>(v & 0xFF));
        bytes.push_back(static_cast<unsigned char>(v >> 8));
    }
    testing_support::TempDir dir;
    dir.write("block.dem", bytes);

    InputFile in;
    ASSERT_TRUE(in.open((dir / "block.dem").string()));
    EXPECT_EQ(in.get(), 0xAB);
    std::vector<std::int16_t> values(count);
    EXPECT_EQ(in.read_int16_le(values.data(), count), count);
    for (std::size_t i = 0; i < count; ++i) {
        ASSERT_EQ(values[i], static_cast<std::int16_t>(static_cast<std::uint16_t>(i * 7919))) << i;
    }
    EXPECT_EQ(in.missing_bytes(), 0u);
    EXPECT_FALSE(in.at_end());
}

TEST(InputFile, NamesThatDoNotOpenSayWhy) {
    struct Case {
        std::string name;
        const char* reason;
    } cases[] = {
        {"/", "Is a directory"},
        {"/nonexistent-brunavel-dir/x.dem", "No such file or directory"},
        {std::string(5000, 'n'), "File name too long"},
        {std::string("/etc/passwd\0.dem", 16), "the name holds a NUL character"},
    };
    for (const Case& c : cases) {
        InputFile in;
        OpenResult opened = in.open(c.name);
        EXPECT_FALSE(opened);
        EXPECT_FALSE(in.is_open());
        EXPECT_EQ(opened.reason, c.reason);
    }
}

}  // namespace
