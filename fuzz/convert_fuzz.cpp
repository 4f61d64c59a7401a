// Arbitrary bytes as the MicroDem input file, converted in memory: the
// reader and all three record writers. Besides the sanitizers'
// findings, it checks the frame of the output: a 1024-byte Type A record,
// whole 1024-byte Type B blocks each closed by two blanks and CR LF, and
// the 60 bytes of the Type C record.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "support/conversion.h"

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
    long columns = 0;
    auto quick = [&columns](const brunavel& header) {
        columns = header.number_columns > 0 ? header.number_columns : 0;
        long rows = header.number_rows > 0 ? header.number_rows : 0;
        return columns <= kMaxProfiles && columns * rows <= kMaxElevations;
    };
    testing_support::Conversion c =
        testing_support::convert({data, size}, testing_support::ConvertOptions().only_if(quick));
    if (c.left_out) return -1;                                  // not added to the corpus
    if (c.converter->run != brunavel::Run::going_on) return 0;  // refused, or unread
    check(c.converter->raw_array != nullptr);
    check(c.written);

    const std::string& out = c.output;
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
