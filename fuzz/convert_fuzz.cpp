// Arbitrary bytes as the MicroDem input file, through the reader and all
// three record writers, the output kept in memory. Besides the sanitizers'
// findings, it checks the frame of the output: a 1024-byte Type A record,
// whole 1024-byte Type B blocks each closed by two blanks and CR LF, and
// the 60 bytes of the Type C record.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "brunavel.h"

namespace {

constexpr std::size_t kRecord = 1024;
constexpr std::size_t kTypeC = 60;
// Keeps one run quick: larger grids are read and written the same way.
constexpr long kMaxElevations = 1 << 15;
constexpr long kMaxProfiles = 512;

void check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    brunavel c{brunavel::Detached{}};
    c.infile1.open_memory(data, size);
    if (!c.ReadMicrodemHeader().empty() || c.run != brunavel::Run::going_on) return 0;  // refused, or unread
    long columns = c.number_columns > 0 ? c.number_columns : 0;
    long rows = c.number_rows > 0 ? c.number_rows : 0;
    if (columns > kMaxProfiles || columns * rows > kMaxElevations) return -1;  // not added to the corpus
    c.ReadMicrodemGrid();
    check(c.raw_array != nullptr);

    c.outfile1.open_memory();
    c.WriteUsgsRecords();
    check(c.outfile1.close());

    const std::string& out = c.outfile1.contents();
    check(out.size() >= kRecord + kTypeC && (out.size() - kTypeC) % kRecord == 0);
    check(std::memcmp(out.data() + kRecord - 2, "\r\n", 2) == 0);
    std::size_t blocks = 0;
    for (std::size_t at = kRecord; at + kTypeC < out.size(); at += kRecord, ++blocks) {
        check(std::memcmp(out.data() + at + kRecord - 4, "  \r\n", 4) == 0);
    }
    check(blocks >= static_cast<std::size_t>(columns));
    check(std::memcmp(out.data() + out.size() - kTypeC, "     0", 6) == 0);
    return 0;
}
