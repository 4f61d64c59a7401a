// make-microdem COLUMNS ROWS FILE: writes a MicroDem DEM file of a smooth
// synthetic terrain with a few voids, UTM zone 18, origin (500000, 4000000).

#include <cstdio>
#include <cstdlib>
#include <string>

#include "microdem_writer.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make-microdem COLUMNS ROWS FILE\n");
        return 2;
    }
    long columns = std::strtol(argv[1], nullptr, 10);
    long rows = std::strtol(argv[2], nullptr, 10);
    if (columns < 0 || columns > 32767 || rows < 0 || rows > 32767) {
        std::fprintf(stderr, "make-microdem: COLUMNS and ROWS go from 0 to 32767\n");
        return 2;
    }
    microdem::Header header;
    header.columns = static_cast<std::int16_t>(columns);
    header.rows = static_cast<std::int16_t>(rows);
    header.max_elevation = 1900;
    header.min_elevation = 700;
    header.basex = 500000;
    header.basey = 4000000;
    header.utm_zone = 18;
    header.spacing_units = 0;

    std::FILE* out = std::fopen(argv[3], "wb");
    if (out == nullptr) {
        std::perror(argv[3]);
        return 1;
    }
    std::vector<std::uint8_t> bytes = microdem::header_bytes(header);
    microdem::Terrain terrain(static_cast<int>(rows));
    bool ok = true;
    for (int column = 0; column < columns && ok; ++column) {
        terrain.append_column(bytes, column);
        if (bytes.size() >= (8u << 20) || column + 1 == columns) {
            ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
            bytes.clear();
        }
    }
    if (ok && !bytes.empty()) ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) != 0 || !ok) {
        std::perror(argv[3]);
        return 1;
    }
    return 0;
}
