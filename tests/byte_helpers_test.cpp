/*
 * Checks how bytes of an input become numbers, and how running out of input shows. Most tests hold
 * a few bytes in a Reading, whose converter reads them through its own infile1 with no file on
 * disk. Reads move one shared position, so the order of calls within a test matters. One test
 * reads a real temporary file to cross block limits, and the last two cover failed opens and file
 * identity.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <vector>

#include "brunavel.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A converter that runs nothing, reading the given bytes.
struct Reading {
    explicit Reading(Bytes given) : bytes(std::move(given)) {
        // Uses the member, as the parameter has been moved from by now. Since bytes is declared
        // before converter, it is also destroyed after it.
        converter.infile1.open_memory(bytes.data(), bytes.size());
    }
    Bytes bytes;
    brunavel converter{brunavel::Detached{}};
    InputFile& in() { return converter.infile1; }
};

TEST(GetInteger, SignedLittleEndian) {
    struct Case {
        unsigned char first, second;
        std::int16_t value;
    } cases[] = {
        {0x34, 0x12, 4660}, {0xFF, 0x7F, 32767}, {0x00, 0x80, -32768}, {0xFF, 0xFF, -1}, {0xF1, 0xD8, -9999},
    };
    // The second byte is the high one: 0xF1, 0xD8 gives 0xD8F1 = 55537, and 55537 - 65536 = -9999.
    // Taking the last byte does not yet set at_end(); only a read beyond it does.
    for (const Case& c : cases) {
        Reading r({c.first, c.second});
        EXPECT_EQ(r.converter.GetInteger(r.in()), c.value);
        EXPECT_EQ(r.converter.integer, c.value);
        EXPECT_FALSE(r.in().at_end());
    }
}

TEST(GetInteger, PastTheEnd) {
    Reading one_byte({0x05});
    // The absent high byte counts as 0xFF, so the value is 0xFF05 = -251. One byte is missing here
    // and two more in the next call, which makes 3.
    EXPECT_EQ(one_byte.converter.GetInteger(one_byte.in()), 5 - 256);
    EXPECT_TRUE(one_byte.in().at_end());
    EXPECT_EQ(one_byte.converter.GetInteger(one_byte.in()), -1);  // stays failed
    EXPECT_EQ(one_byte.in().missing_bytes(), 3u);
}

TEST(ByteAssembly, FirstArgumentIsMostSignificant) {
    brunavel c{brunavel::Detached{}};
    EXPECT_EQ(c.LittleEndian(0x12, 0x34), 0x1234);
    // BigEndian takes its first argument as the low byte, the reverse of LittleEndian.
    EXPECT_EQ(c.BigEndian(0x12, 0x34), 0x3412);
    // 3 * 65536 + 2 * 256 + 1 = 197121.
    EXPECT_EQ(c.ThreeByteLittleEndian(0x03, 0x02, 0x01), 197121);
    EXPECT_EQ(c.ThreeByteLittleEndian(0xFF, 0xFF, 0xFF), 16777215);  // never negative
}

TEST(ReadOneByte, DeliversEveryByteUnchanged) {
    // Holds CR, LF, 0x1A and blanks, which text-mode or whitespace-skipping input could change or
    // drop.
    Reading r({0x0D, 0x0A, 0x1A, 0x20, 0x09, 0xC8});
    for (unsigned char expected : r.bytes) EXPECT_EQ(r.converter.ReadOneByte(r.in()), expected);
    // The end yields the same 0xFF as a real byte of that value, so at_end() is needed to tell
    // them apart.
    EXPECT_EQ(r.converter.ReadOneByte(r.in()), 0xFF);
    EXPECT_TRUE(r.in().at_end());
}

TEST(Strip, CountOfZeroOrLessReadsNothing) {
    Reading r({1, 2, 3});
    r.converter.strip(r.in(), 0);
    r.converter.strip(r.in(), -4);
    EXPECT_EQ(r.converter.ReadOneByte(r.in()), 1);
    r.converter.strip(r.in(), 1);
    EXPECT_EQ(r.converter.ReadOneByte(r.in()), 3);
}

TEST(StripText, ConsumesUpToThreeBytesAfterTheFirstStarPastTheFirstByte) {
    struct Case {
        Bytes bytes;
        std::size_t consumed;
    } cases[] = {
        {{'x', '*', 1, 2, 3, 0x77}, 5},            // second byte is '*'
        {{'*', 'a', 'b', '*', 1, 2, 3, 0x77}, 7},  // a '*' first does not end the search
        {{'M', 'D', 'E', 'M', 'x', '*', 9, 9, 9, 0x77}, 9},
    };
    for (const Case& c : cases) {
        Reading r(c.bytes);
        r.converter.strip_text(r.in());
        // Reading the 0x77 marker next proves that exactly the bytes before it were consumed; the
        // count itself only labels a failure.
        EXPECT_EQ(r.converter.ReadOneByte(r.in()), 0x77) << c.consumed;
        EXPECT_FALSE(r.in().at_end());
    }
}

TEST(StripText, StopsAtTheEndOfAFileWithoutStar) {
    for (Bytes bytes : {Bytes{}, Bytes{'*'}, Bytes{'a', 'b', 'c'}}) {
        Reading r(bytes);
        r.converter.strip_text(r.in());
        EXPECT_TRUE(r.in().at_end());
    }
}

TEST(BlockRead, StopsAtTheLastValueHeldInFull) {
    // Three whole values, then one byte of a fourth; two more are missing.
    Reading r({0x34, 0x12, 0xF1, 0xD8, 0xFF, 0x7F, 0x05});
    std::int16_t values[6] = {0, 0, 0, 77, 77, 77};
    // Six values need 12 bytes and 7 are there, so 5 are missing. The odd 0x05 is consumed but
    // yields no value.
    EXPECT_EQ(r.in().read_int16_le(values, 6), 3u);
    EXPECT_EQ(values[0], 4660);
    EXPECT_EQ(values[1], -9999);
    EXPECT_EQ(values[2], 32767);
    EXPECT_EQ(values[3], 77);  // nothing stored past them
    EXPECT_EQ(r.in().missing_bytes(), 5u);
    EXPECT_EQ(r.in().bytes_read(), 7u);
    EXPECT_EQ(r.in().read_int16_le(values, 2), 0u);
    // The second request adds its full 4 bytes to the 5 already missing.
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
    // mkstemp writes the name it chose over the X's, so this must be a writable array.
    char path[] = "/tmp/brunavel-block-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);

    InputFile in;
    ASSERT_TRUE(in.open(path));
    EXPECT_EQ(in.get(), 0xAB);
    std::vector<std::int16_t> values(count);
    EXPECT_EQ(in.read_int16_le(values.data(), count), count);
    // Removed before the comparison, because a failing ASSERT leaves the test at once.
    unlink(path);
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

// The same file takes the same volume (device) and the same index (inode).
TEST(FileIdentity, SameFileNeedsBothNumbersAndKnownIdentities) {
    FileIdentity file{1, 7, true};
    EXPECT_TRUE(file.same_file({1, 7, true}));
    EXPECT_FALSE(file.same_file({2, 7, true}));
    EXPECT_FALSE(file.same_file({1, 8, true}));
    EXPECT_FALSE(file.same_file({1, 7, false}));
    // Two default identities hold equal fields, yet do not count as the same file.
    EXPECT_FALSE(FileIdentity{}.same_file(FileIdentity{}));
}

}  // namespace
