// The buffered output file, in memory as the tests and fuzzers use it.

#include <gtest/gtest.h>

#include "output/fields.h"
#include "output/output_file.h"

namespace {

TEST(OutputFile, InMemoryKeepsBytesUnchangedAndAddsNothing) {
    OutputFile out;
    out.open_memory();
    out.write(usgs::wide_real_field(1.0));
    out.write("X");  // fixed text right after a real: no blanks in front
    out.write(usgs::kRecordEnd);
    out.put('\n');
    out.write("   ");
    ASSERT_TRUE(out.close());
    EXPECT_EQ(out.contents(), "   1.000000000000000e+00X\r\n\n   ");
}

// What the progress line shows: every byte so far, those drained from the
// buffer and those still in it.
TEST(OutputFile, CountsEveryByteWritten) {
    OutputFile out;
    out.open_memory();
    const std::string block(1000, 'x');
    for (int i = 0; i < 3000; ++i) out.write(block);
    EXPECT_EQ(out.bytes_written(), 3'000'000u);
    ASSERT_TRUE(out.close());
    EXPECT_EQ(out.contents().size(), 3'000'000u);
}

}  // namespace
