// The largest grid the 16-bit counts allow, streamed in and out through
// FIFOs so that nothing lands on disk; an output past 2 GiB written into
// a file; the same grid claimed by a 200-byte file; and a grid that does
// not fit in the address space the run is given. Too slow, or not possible, under the sanitizers and valgrind:
// label "heavy".

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "output/output_file.h"
#include "support/fixtures.h"
#include "support/run.h"
#include "support/same_bytes.h"
#include "support/transcript.h"
#include "support/usgs_model.h"

namespace {

using testing_support::SameBytes;
using testing_support::TempDir;

constexpr int kMax = 32767;

// The header of a grid of kMax rows and the given number of columns.
microdem::Header largest_header(int columns = kMax) {
    microdem::Header h = fixtures::three_by_two_header();
    h.columns = static_cast<std::int16_t>(columns);
    h.rows = kMax;
    return h;
}

// Every column of the full grid holds the same elevations, negative ones
// and voids among them.
int full_grid_value(int row) {
    if (row == 1000 || row == 20000) return -9999;  // voids between values
    return row % 9000 - 500;
}

// The profile of the full grid's column as written: its voids as -32767,
// at x = 120 + 10 m for each column before it.
usgs_model::Profile full_grid_profile(int column) {
    usgs_model::Profile profile{column, 120 + 10.0 * (column - 1), 240, -500, 8499, {}};
    for (int row = 0; row < kMax; ++row) {
        int v = full_grid_value(row);
        profile.values.push_back(v == -9999 ? -32767 : v);
    }
    return profile;
}

// The writing end of a FIFO, once the converter reads it, or -1 after a minute.
int open_fifo_for_writing(const std::string& path) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            fcntl(fd, F_SETPIPE_SZ, 1 << 20);
            return fd;
        }
        if (errno != ENXIO || std::chrono::steady_clock::now() > deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The reading end of a FIFO: waits until the converter opens it to write,
// or until let_reader_go.
int open_fifo_for_reading(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY);
    if (fd >= 0) fcntl(fd, F_SETPIPE_SZ, 1 << 20);
    return fd;
}

// Ends the wait of a reader still waiting for a writer that did not come.
void let_reader_go(const std::string& path) {
    int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
}

bool write_all(int fd, const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes a grid of kMax rows and the given number of columns, every column
// as full_grid_value gives it, into the FIFO at path.
std::string feed_full_grid(const std::string& path, int columns) {
    std::signal(SIGPIPE, SIG_IGN);  // a converter that stops reading is reported, not fatal
    int fd = open_fifo_for_writing(path);
    if (fd < 0) return "the converter never opened its input";
    std::vector<std::uint8_t> head = microdem::header_bytes(largest_header(columns));
    std::vector<std::uint8_t> column;
    for (int row = 0; row < kMax; ++row)
        microdem::append_int16(column, static_cast<std::int16_t>(full_grid_value(row)));
    bool ok = write_all(fd, std::string(head.begin(), head.end()));
    std::string column_bytes(column.begin(), column.end());
    for (int i = 0; i < columns && ok; ++i) ok = write_all(fd, column_bytes);
    close(fd);
    return ok ? "" : "the converter stopped reading its input";
}

// Reads everything from the FIFO at path and compares it, piece by piece,
// with the Type A record, the profiles (all alike but for their column
// number and x, which are spliced into the first) and the Type C record.
std::string check_output(const std::string& path, const usgs_model::Profile& first, const usgs_model::Profile& later) {
    int fd = open_fifo_for_reading(path);
    if (fd < 0) return "cannot open the output FIFO";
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
    if (failure.empty()) failure = expect(usgs_model::type_b(first), "profile 1");
    std::string record = usgs_model::type_b(later);
    for (int column = 2; column <= kMax && failure.empty(); ++column) {
        std::string head = usgs_model::type_b({column, 120 + 10.0 * (column - 1), 240, 0, 0, {}});
        record.replace(6, 6, head, 6, 6);      // columns 7-12: the column number
        record.replace(24, 24, head, 24, 24);  // columns 25-48: x
        failure = expect(record, "profile " + std::to_string(column));
    }
    if (failure.empty()) failure = expect(usgs_model::type_c(), "Type C");
    char extra;
    if (failure.empty() && read(fd, &extra, 1) != 0) failure = "bytes after the Type C record";
    close(fd);
    return failure;
}

std::string largest_transcript() {
    return transcript::whole_run(usgs_model::header_echo(kMax, kMax, 120, 240, 0, 0),
                                 usgs_model::corner_echo(1, fixtures::three_by_two_type_a(kMax, kMax)));
}

TEST(Largest, FullGridOf32767By32767ConvertsInFull) {
    TempDir dir;
    ASSERT_EQ(mkfifo((dir / "in.dem").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((dir / "out.dem").c_str(), 0600), 0);
    usgs_model::Profile column = full_grid_profile(1);
    auto fed = std::async(std::launch::async, feed_full_grid, (dir / "in.dem").string(), kMax);
    auto checked = std::async(std::launch::async, check_output, (dir / "out.dem").string(), column, column);

    auto r = testing_support::run_brunavel(dir, "in.dem\nout.dem\n", testing_support::RunOptions().timeout(600));
    let_reader_go((dir / "out.dem").string());
    EXPECT_EQ(fed.get(), "");
    EXPECT_EQ(checked.get(), "");
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(SameBytes(largest_transcript(), r.out));
}

// An output past 2 GiB in a regular file, which a build without 64-bit
// file offsets cannot write on a 32-bit system: 11,000 profiles of 193
// blocks each. The input streams in through a FIFO; the file's size, its
// Type A record, its last profile and its Type C record are checked.
TEST(Largest, OutputPast2GiBIsWrittenInFull) {
    constexpr int kColumns = 11000;
    TempDir dir;
    ASSERT_EQ(mkfifo((dir / "in.dem").c_str(), 0600), 0);
    auto fed = std::async(std::launch::async, feed_full_grid, (dir / "in.dem").string(), kColumns);
    auto r = testing_support::run_brunavel(dir, "in.dem\nout.dem\n", testing_support::RunOptions().timeout(600));
    EXPECT_EQ(fed.get(), "");
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(SameBytes(transcript::whole_run(usgs_model::header_echo(kColumns, kMax, 120, 240, 0, 0),
                                                usgs_model::corner_echo(1,
                                                                        fixtures::three_by_two_type_a(kColumns, kMax))),
                          r.out));

    usgs_model::Profile last = full_grid_profile(kColumns);
    std::string type_a = usgs_model::type_a(fixtures::three_by_two_type_a(kColumns, kMax));
    std::string tail = usgs_model::type_b(last) + usgs_model::type_c();
    std::uint64_t size =
        type_a.size() + std::uint64_t{kColumns} * usgs_model::type_b(last).size() + usgs_model::type_c().size();
    ASSERT_GT(size, std::uint64_t{1} << 31);
    std::error_code ec;
    ASSERT_EQ(std::filesystem::file_size(dir / "out.dem", ec), size) << ec.message();

    std::ifstream out(dir / "out.dem", std::ios::binary);
    std::string head(type_a.size(), '\0');
    out.read(head.data(), static_cast<std::streamsize>(head.size()));
    EXPECT_EQ(head, type_a);
    std::string end(tail.size(), '\0');
    out.seekg(static_cast<std::streamoff>(size - tail.size()));
    out.read(end.data(), static_cast<std::streamsize>(end.size()));
    ASSERT_TRUE(out) << "cannot read the end of the output";
    EXPECT_EQ(end, tail);
}

// The header claiming 32767 x 32767, then 55 bytes of grid: the values 1
// to 27 and the first byte of a 28th. The rest are voids: profile 1 holds
// 27 values, every later one none.
std::vector<std::uint8_t> largest_claim_in_200_bytes() {
    std::vector<std::uint8_t> bytes = microdem::header_bytes(largest_header());
    for (std::int16_t v = 1; v <= 27; ++v) microdem::append_int16(bytes, v);
    bytes.push_back(0x05);
    return bytes;
}

TEST(Largest, ClaimOf32767By32767In200BytesGivesVoids) {
    TempDir dir;
    std::vector<std::uint8_t> bytes = largest_claim_in_200_bytes();
    ASSERT_EQ(bytes.size(), 200u);
    dir.write("in.dem", bytes);
    ASSERT_EQ(mkfifo((dir / "out.dem").c_str(), 0600), 0);
    usgs_model::Profile first{1, 120, 240, 1, 27, {}};
    for (int v = 1; v <= 27; ++v) first.values.push_back(v);
    auto checked = std::async(std::launch::async, check_output, (dir / "out.dem").string(), first,
                              usgs_model::Profile{2, 130, 240, 32767, 0, {}});

    auto r = testing_support::run_brunavel(dir, "in.dem\nout.dem\n", testing_support::RunOptions().timeout(600));
    let_reader_go((dir / "out.dem").string());
    EXPECT_EQ(checked.get(), "");
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 1);
    // 2 * 32767 * 32767 - 55 bytes, 32767 * 32767 - 27 elevations
    EXPECT_EQ(r.err,
              "brunavel: warning: the input file 'in.dem' ends 2147352523 bytes early; 1073676262 elevations are "
              "missing and written as voids\n");
    EXPECT_TRUE(SameBytes(largest_transcript(), r.out));
}

TEST(Largest, GridBeyondTheAddressSpaceEndsTheRunInOrder) {
    TempDir dir;
    dir.write("in.dem", largest_claim_in_200_bytes());
    auto r = testing_support::run_brunavel(dir, "in.dem\nout.dem\n",
                                           testing_support::RunOptions().timeout(60).address_space(256ul << 20));
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_status, 1);
    // What the grid takes on this build: the elevations and a pointer to each column.
    std::size_t grid_bytes =
        std::size_t{kMax} * kMax * sizeof(std::int16_t) + std::size_t{kMax} * sizeof(std::int16_t*);
    EXPECT_EQ(r.err, "brunavel: cannot allocate memory for the elevation grid: 32767 columns of 32767 elevations (" +
                         std::to_string(grid_bytes) + " bytes); nothing was converted\n");
    // No output question: the closing dialogue follows the header echo.
    EXPECT_TRUE(SameBytes(transcript::stopped_after_reading(usgs_model::header_echo(kMax, kMax, 120, 240, 0, 0)),
                          r.out));
    EXPECT_FALSE(dir.exists("out.dem"));
}

// The least n in [low, high] for which holds(n), when it holds from some n
// on; high when it holds for none below.
template <typename Holds>
int least_where(int low, int high, Holds holds) {
    while (low < high) {
        int middle = low + (high - low) / 2;
        if (holds(middle)) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

// Under an address space that admits the program and not the input file's
// buffer besides, the run ends with a message, not an abort, and makes no
// file. The least space in which the program starts at all is found first;
// half a MiB more leaves room for its small allocations, not for the
// 1 MiB buffer.
TEST(Largest, NoMemoryForTheInputBufferEndsTheRunInOrder) {
    constexpr int kKiB = 1024;
    TempDir dir;
    dir.write("in.dem", fixtures::three_by_two());
    auto run_in = [&](int kib) {
        auto bytes = static_cast<unsigned long>(kib) * kKiB;
        return testing_support::run_brunavel(dir, "in.dem\nout.dem\n",
                                             testing_support::RunOptions().address_space(bytes));
    };
    constexpr int kLoaderFails = 127;  // the dynamic loader could not map the program's libraries
    const int starts = least_where(kKiB, 256 * kKiB, [&](int kib) {
        bool started = run_in(kib).exit_status != kLoaderFails;
        std::filesystem::remove(dir / "out.dem");
        return started;
    });
    testing_support::RunResult r = run_in(starts + kKiB / 2);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err,
              "brunavel: cannot allocate memory for the input file's buffer (1048576 bytes); nothing was converted\n");
    EXPECT_TRUE(SameBytes(transcript::banner() + transcript::input_question() + transcript::closing(), r.out));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // in.dem alone
}

// Under an address space that admits the grid and not the output file's
// buffer besides, the run ends with a message, not an abort, and makes no
// file. The column count at which the grid alone no longer fits is found
// first; half a buffer's worth of columns fewer leave room for the run's
// small allocations, not for the buffer.
TEST(Largest, NoMemoryForTheOutputBufferEndsTheRunInOrder) {
    constexpr unsigned long kLimit = 256ul << 20;
    constexpr int kRows = 4096;  // 8 KiB a column
    const std::string no_grid = "cannot allocate memory for the elevation grid";
    auto run_with = [&](const TempDir& dir, int columns) {
        microdem::Header h = fixtures::three_by_two_header();
        h.columns = static_cast<std::int16_t>(columns);
        h.rows = kRows;
        dir.write("in.dem", microdem::header_bytes(h));
        return testing_support::run_brunavel(dir, "in.dem\nout.dem\n",
                                             testing_support::RunOptions().timeout(60).address_space(kLimit));
    };
    TempDir dir;
    const int fits = least_where(1, kMax,
                                 [&](int columns) {
                                     testing_support::RunResult r = run_with(dir, columns);
                                     std::filesystem::remove(dir / "out.dem");
                                     return r.err.find(no_grid) != std::string::npos;
                                 }) -
                     1;  // the most columns whose grid alone fits
    constexpr int kHalfABufferOfColumns = OutputFile::kBufferSize / 2 / (2 * kRows);
    ASSERT_GT(fits, kHalfABufferOfColumns) << "the grid never fitted";
    const int columns = fits - kHalfABufferOfColumns;
    testing_support::RunResult r = run_with(dir, columns);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_TRUE(r.err.ends_with("brunavel: cannot allocate memory for the output file's buffer (" +
                                std::to_string(OutputFile::kBufferSize) + " bytes); nothing was converted\n"))
        << r.err;
    EXPECT_TRUE(SameBytes(transcript::banner() + transcript::input_question() +
                              usgs_model::header_echo(columns, kRows, 120, 240, 0, 0) + transcript::output_question() +
                              transcript::closing(),
                          r.out));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // in.dem alone
}

}  // namespace
