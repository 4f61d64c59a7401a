// Broken and odd MicroDem files through the real binary: each gives its
// console transcript, its output bytes and its exit status, and nothing on
// standard error but the converter's own messages.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/run.h"
#include "support/transcript.h"
#include "support/usgs_compare.h"
#include "support/usgs_model.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::SameBytes;
using testing_support::TempDir;
using transcript::ends_early;

Bytes header_only(microdem::Header h) { return microdem::header_bytes(h); }

Bytes with(Bytes bytes, const std::string& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return bytes;
}

// A file with nothing past its prefix reads every header byte as 0xFF.
usgs_model::TypeA all_ff_type_a() {
    usgs_model::TypeA a;
    a.zone = 255;
    // Origin 16777215 both ways, counts -1 (no extent), spacings 255.
    for (double& corner : a.corners) corner = 16777215;
    a.min = a.max = -1;
    a.dx = a.dy = 255;
    a.profiles = -1;
    return a;
}

std::string all_ff_echo() {
    return "Not a Microdem DEM file or serious error. \n" +
           usgs_model::header_echo(-1, -1, 16777215, 16777215, 255, 255);
}

std::vector<usgs_model::Profile> three_by_two_profiles(int dx, int dy) {
    return {{1, 120, 240, 120, 120, {120}},
            {2, 120.0 + dx, 240.0 + dy, 95, 95, {95}},  // after one void at the start
            {3, 120.0 + 2 * dx, 240, -32768, 0, {9000, -32768}}};
}

std::string usgs_file(const usgs_model::TypeA& a, const std::vector<usgs_model::Profile>& profiles) {
    std::string s = usgs_model::type_a(a);
    for (const usgs_model::Profile& p : profiles) s += usgs_model::type_b(p);
    return s + usgs_model::type_c();
}

struct BadInput {
    const char* what;
    Bytes bytes;
    std::string out;
    std::string usgs;
    int exit_status;
    std::string err;
};

std::vector<BadInput> bad_inputs() {
    using fixtures::three_by_two_header;
    std::vector<BadInput> rows;

    std::string all_ff_out = transcript::whole_run(all_ff_echo(), usgs_model::corner_echo(1, all_ff_type_a()));
    std::string all_ff_usgs = usgs_file(all_ff_type_a(), {});
    // Missing: one byte of the prefix search (and the first byte, when even
    // that is missing), the three after it, the whole 133-byte body.
    rows.push_back({"empty file", {}, all_ff_out, all_ff_usgs, 1, ends_early(138)});
    rows.push_back({"one byte", {'M'}, all_ff_out, all_ff_usgs, 1, ends_early(137)});
    rows.push_back({"no '*' after the first byte", {'*', 'a', 'b', 'c', 13, 3, 0}, all_ff_out, all_ff_usgs, 1,
                    ends_early(137)});

    auto counts = [&](const char* what, int columns, int rows_per_column, std::vector<usgs_model::Profile> profiles) {
        microdem::Header h = three_by_two_header();
        h.columns = static_cast<std::int16_t>(columns);
        h.rows = static_cast<std::int16_t>(rows_per_column);
        usgs_model::TypeA a = fixtures::three_by_two_type_a(columns, rows_per_column);
        std::string echo = usgs_model::header_echo(columns, rows_per_column, 120, 240, 1, 0);
        rows.push_back({what, header_only(h), transcript::whole_run(echo, usgs_model::corner_echo(3, a)),
                        usgs_file(a, profiles), 0, ""});
    };
    counts("negative column count", -3, 2, {});
    counts("no columns, no rows", 0, 0, {});
    // Columns without elevations: m = 0, minimum 32767, maximum 0.
    counts("negative row count", 2, -4, {{1, 120, 240, 32767, 0, {}}, {2, 130, 240, 32767, 0, {}}});

    usgs_model::TypeA a = fixtures::three_by_two_type_a(3, 2);
    rows.push_back({"bytes after the grid", with(fixtures::three_by_two(), "TRAILING\r\n"),
                    transcript::whole_run(usgs_model::header_echo(3, 2, 120, 240, 1, 0), usgs_model::corner_echo(3, a)),
                    usgs_file(a, three_by_two_profiles(10, 30)), 0, ""});

    microdem::Header ff = three_by_two_header();
    ff.x_spacing = ff.y_spacing = ff.elevation_units = ff.utm_zone = ff.dem_used = ff.spacing_units = 0xFF;
    ff.datum = {'\xFF', '\xFF', '\xFF', '\xFF', '\xFF'};
    usgs_model::TypeA ff_a = fixtures::three_by_two_type_a(3, 2, 255, 255);
    ff_a.zone = 255;
    ff_a.min = -7;  // unit code 255: divider 1
    ff_a.max = 400;
    ff_a.horizontal_datum = '4';
    rows.push_back({"byte fields at 0xFF", microdem::file_bytes(ff, fixtures::kThreeByTwoElevations),
                    transcript::whole_run(usgs_model::header_echo(3, 2, 120, 240, 255, 255), usgs_model::corner_echo(1, ff_a)),
                    usgs_file(ff_a, three_by_two_profiles(255, 255)), 0, ""});
    return rows;
}

TEST(BadInput, EachGivesItsTranscriptOutputAndStatus) {
    for (const BadInput& c : bad_inputs()) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("in.dem", c.bytes);
        auto r = testing_support::run_brunavel(dir, "in.dem\nout.dem\n", {.timeout_seconds = 20, .address_space_bytes = {}});
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_status, c.exit_status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, c.out);
        ASSERT_TRUE(dir.exists("out.dem"));
        EXPECT_TRUE(SameBytes(c.usgs, dir.read("out.dem")));
    }
}

// The three-by-two file cut at every offset. Past the prefix, a cut file
// must convert exactly like the whole file with its missing bytes set to
// 0xFF, and say how many were missing. Inside the prefix nothing of the
// header is read: it converts like an empty file.
TEST(BadInput, FileCutAtEveryOffset) {
    const Bytes whole = fixtures::three_by_two();
    const std::size_t prefix = microdem::Header{}.prefix.size();
    const std::size_t star = microdem::Header{}.prefix.find('*');
    ASSERT_EQ(whole.size(), prefix + microdem::kHeaderBodySize + 12);

    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        TempDir dir;
        dir.write("in.dem", Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
        Bytes padded = whole;
        std::fill(padded.begin() + static_cast<long>(cut), padded.end(), 0xFF);
        dir.write("padded.dem", padded);

        auto r = testing_support::run_brunavel(dir, "in.dem\nout.dem\n");
        ASSERT_FALSE(r.timed_out);
        std::string usgs = dir.read("out.dem");

        std::string expected_out, expected_usgs;
        std::uint64_t missing;
        if (cut >= prefix) {
            auto p = testing_support::run_brunavel(dir, "padded.dem\npadded.out\n");
            ASSERT_EQ(p.exit_status, 0);
            expected_out = p.out;
            expected_usgs = dir.read("padded.out");
            // A cut inside the two counts makes one of them negative: no grid is read.
            bool counts_whole = cut >= prefix + 5;
            missing = (counts_whole ? whole.size() : prefix + microdem::kHeaderBodySize) - cut;
        } else {
            expected_out = transcript::whole_run(all_ff_echo(), usgs_model::corner_echo(1, all_ff_type_a()));
            expected_usgs = usgs_file(all_ff_type_a(), {});
            missing = cut == 0 ? 138 : cut <= star ? 137 : (prefix - cut) + microdem::kHeaderBodySize;
        }
        EXPECT_EQ(r.out, expected_out);
        EXPECT_TRUE(SameBytes(expected_usgs, usgs));
        EXPECT_EQ(r.exit_status, missing == 0 ? 0 : 1);
        EXPECT_EQ(r.err, missing == 0 ? "" : ends_early(missing));
    }
}

}  // namespace
