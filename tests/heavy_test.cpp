// The largest grid the 16-bit counts allow, claimed by a 200-byte file; and
// a grid that does not fit in the address space the run is given. Too slow,
// or not possible, under the sanitizers and valgrind: label "heavy".

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/fixtures.h"
#include "support/run.h"
#include "support/transcript.h"
#include "support/usgs_model.h"

namespace {

using testing_support::TempDir;

constexpr int kMax = 32767;

// The fixture's header claiming 32767 x 32767, then 55 bytes of grid:
// the values 1 to 27 and the first byte of a 28th.
std::vector<std::uint8_t> largest_claim_in_200_bytes() {
    microdem::Header h = fixtures::three_by_two_header();
    h.columns = h.rows = kMax;
    std::vector<std::uint8_t> bytes = microdem::header_bytes(h);
    for (std::int16_t v = 1; v <= 27; ++v) microdem::append_int16(bytes, v);
    bytes.push_back(0x05);
    return bytes;
}

// Reads everything from the FIFO at path and compares it, piece by piece,
// with what the largest claim must give. Returns "" or where it differed.
std::string check_largest_output(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return "cannot open the FIFO";
    fcntl(fd, F_SETPIPE_SZ, 1 << 20);
    std::vector<char> chunk;
    auto expect = [&](const std::string& piece, const std::string& what) -> std::string {
        chunk.resize(piece.size());
        std::size_t got = 0;
        while (got < piece.size()) {
            ssize_t n = read(fd, chunk.data() + got, piece.size() - got);
            if (n <= 0) return what + ": the output ends early";
            got += static_cast<std::size_t>(n);
        }
        return std::memcmp(chunk.data(), piece.data(), piece.size()) == 0 ? "" : what + " differs";
    };

    std::string failure = expect(usgs_model::type_a(fixtures::three_by_two_type_a(kMax, kMax)), "Type A");
    usgs_model::Profile first{1, 120, 240, -251, 27, std::vector<int>(kMax, -1)};
    for (int v = 1; v <= 27; ++v) first.values[static_cast<std::size_t>(v - 1)] = v;
    first.values[27] = 5 - 256;
    if (failure.empty()) failure = expect(usgs_model::type_b(first), "profile 1");

    // Every later profile is the same but for its column number and x.
    usgs_model::Profile rest{2, 130, 240, -1, 0, std::vector<int>(kMax, -1)};
    std::string later = usgs_model::type_b(rest);
    for (int column = 2; column <= kMax && failure.empty(); ++column) {
        std::string head = usgs_model::type_b({column, 120 + 10.0 * (column - 1), 240, -1, 0, {}});
        later.replace(6, 6, head, 6, 6);     // columns 7-12: the column number
        later.replace(24, 24, head, 24, 24);  // columns 25-48: x
        failure = expect(later, "profile " + std::to_string(column));
    }
    if (failure.empty()) failure = expect(usgs_model::type_c(), "Type C");
    char extra;
    if (failure.empty() && read(fd, &extra, 1) != 0) failure = "bytes after the Type C record";
    close(fd);
    return failure;
}

TEST(Largest, ClaimOf32767By32767In200BytesConvertsInFull) {
    TempDir dir;
    std::vector<std::uint8_t> bytes = largest_claim_in_200_bytes();
    ASSERT_EQ(bytes.size(), 200u);
    dir.write("in.dem", bytes);
    ASSERT_EQ(mkfifo((dir / "out.dem").c_str(), 0600), 0);
    auto checked = std::async(std::launch::async, check_largest_output, (dir / "out.dem").string());

    auto r = testing_support::run_brunavel(dir, "in.dem\nout.dem\n", {.timeout_seconds = 600, .address_space_bytes = {}});
    EXPECT_EQ(checked.get(), "");
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, transcript::ends_early(2ull * kMax * kMax - 55));
    EXPECT_EQ(r.out, transcript::whole_run(usgs_model::header_echo(kMax, kMax, 120, 240, 1, 0),
                                           usgs_model::corner_echo(3, fixtures::three_by_two_type_a(kMax, kMax))));
}

TEST(Largest, GridBeyondTheAddressSpaceEndsTheRunInOrder) {
    TempDir dir;
    dir.write("in.dem", largest_claim_in_200_bytes());
    auto r = testing_support::run_brunavel(dir, "in.dem\nout.dem\n",
                                           {.timeout_seconds = 60, .address_space_bytes = 256ul << 20});
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err,
              "brunavel: cannot allocate memory for the elevation grid: 32767 columns of 32767 elevations "
              "(2147614714 bytes); nothing was converted\n");
    // No output question: the closing dialogue follows the header echo.
    EXPECT_EQ(r.out, transcript::banner() + transcript::input_question() +
                         usgs_model::header_echo(kMax, kMax, 120, 240, 1, 0) + transcript::closing());
    EXPECT_FALSE(dir.exists("out.dem"));
}

}  // namespace
