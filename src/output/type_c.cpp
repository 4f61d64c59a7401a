// The Type C record, the last bytes of the file: ten integer fields, all 0,
// which by the USGS codes means that no accuracy statistics are available.
// No filler and no record end follow it.

#include "brunavel.h"
#include "output/fields.h"

namespace {

constexpr int kTypeCFields = 10;

}  // namespace

// 1-6 datum statistics available; 7-24 their RMSE in x, y, z; 25-30 sample
// size; 31-36 elevation statistics available; 37-54 their RMSE; 55-60 sample size.
void brunavel::WriteTypeCRecord() {
    for (int i = 0; i < kTypeCFields; ++i) usgs::put_integer(outfile1, 0);
}
