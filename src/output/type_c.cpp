// The Type C record, the last bytes of the file: the accuracy statistics,
// which this converter does not have. Every field is 0, which by the USGS
// codes says that none are available. Sixty columns; no filler and no
// record end follow them.

#include "brunavel.h"
#include "output/fields.h"

namespace {

constexpr std::size_t kTypeCColumns = 60;
constexpr int kNotAvailable = 0;

}  // namespace

void brunavel::WriteTypeCRecord() {
    usgs::Record c(1, kTypeCColumns);
    c.integer(1, kNotAvailable);   // 1 statistics of the file's datum against the absolute datum
    c.integer(7, 0);               // 2 their root-mean-square error in x
    c.integer(13, 0);              // 2 in y
    c.integer(19, 0);              // 2 in z
    c.integer(25, 0);              // 3 their sample size
    c.integer(31, kNotAvailable);  // 4 statistics of the elevations against the file's datum
    c.integer(37, 0);              // 5 their root-mean-square error in x
    c.integer(43, 0);              // 5 in y
    c.integer(49, 0);              // 5 in z
    c.integer(55, 0);              // 6 their sample size
    c.write_to(outfile1);
}
