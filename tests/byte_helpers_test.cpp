/*
 * Checks the converter's byte-level helpers on small in-memory inputs, without running a
 * conversion. The reading tests build a Reading, call helpers on its infile1 and check the values
 * returned or where the file then stands. Successive reads advance one position, so the order of
 * calls within a test matters.
 */
#include <gtest/gtest.h>

#include <vector>

#include "brunavel.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A converter that runs nothing, reading the given bytes.
struct Reading {
    // Opens the member, since given has been moved from by now.
    explicit Reading(Bytes given) : bytes(std::move(given)) {
        converter.infile1.open_memory(bytes.data(), bytes.size());
    }
    // Declared before converter, so it is constructed first and outlives it.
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
    for (const Case& c : cases) {
        Reading r({c.first, c.second});
        EXPECT_EQ(r.converter.GetInteger(r.in()), c.value);
        EXPECT_EQ(r.converter.integer, c.value);
        // Reading exactly the last byte does not set at_end; only a read past it does.
        EXPECT_FALSE(r.in().at_end());
    }
}

TEST(GetInteger, PastTheEnd) {
    Reading one_byte({0x05});
    // The missing high byte reads as 0xFF: 0xFF05 is 65285, less 65536 gives -251.
    EXPECT_EQ(one_byte.converter.GetInteger(one_byte.in()), 5 - 256);
    EXPECT_TRUE(one_byte.in().at_end());
    EXPECT_EQ(one_byte.converter.GetInteger(one_byte.in()), -1);  // stays failed
    // One byte missed by the first call, two by the second.
    EXPECT_EQ(one_byte.in().missing_bytes(), 3u);
}

TEST(ByteAssembly, FirstArgumentIsMostSignificant) {
    brunavel c{brunavel::Detached{}};
    EXPECT_EQ(c.LittleEndian(0x12, 0x34), 0x1234);
    // Here the first argument is the low byte: 0x34 * 256 + 0x12.
    EXPECT_EQ(c.BigEndian(0x12, 0x34), 0x3412);
    EXPECT_EQ(c.ThreeByteLittleEndian(0x03, 0x02, 0x01), 197121);
    EXPECT_EQ(c.ThreeByteLittleEndian(0xFF, 0xFF, 0xFF), 16777215);  // never negative
}

TEST(ReadOneByte, DeliversEveryByteUnchanged) {
    Reading r({0x0D, 0x0A, 0x1A, 0x20, 0x09, 0xC8});
    for (unsigned char expected : r.bytes) EXPECT_EQ(r.converter.ReadOneByte(r.in()), expected);
    // Past the end looks like a real 0xFF byte; only at_end tells them apart.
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
        // The 0x77 marker proves the position; consumed only labels a failure.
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

}  // namespace
