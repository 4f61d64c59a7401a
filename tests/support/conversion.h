#pragma once

// One conversion of a MicroDem file's bytes, as a run makes it but without
// the dialogue: the reader on the bytes in memory, then the records written
// into memory. The tests, the fuzzers and the benchmark all convert
// through it.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "brunavel.h"

namespace testing_support {

struct ConvertOptions {
    using Decision = std::function<bool(const brunavel& header)>;

    // The input's name as if typed, which its messages quote.
    ConvertOptions& named(std::string given) {
        name = std::move(given);
        return *this;
    }
    // The input read, nothing written.
    ConvertOptions& reading_only() {
        write = false;
        return *this;
    }
    // decision sees the header of a file that the reader takes, as the
    // reader decoded it, and tells whether the file is converted at all (a
    // fuzzer leaves out the grids too large for a quick run).
    ConvertOptions& only_if(Decision decision) {
        convert_if = std::move(decision);
        return *this;
    }

    std::string name = "in.dem";
    bool write = true;
    Decision convert_if;
};

struct Conversion {
    bool left_out = false;  // convert_if said no: nothing was read but the header
    bool written = false;   // the records were written and the output closed without an error
    std::string output;     // the USGS DEM file; empty when nothing was written
    std::string transcript;
    std::string errors;
    int status = 0;  // the run's exit status: 0, or 1 once anything failed
    // The converter as the conversion left it, grid and all; it reads the
    // input in place, so the bytes must outlive it where it reads on.
    std::unique_ptr<brunavel> converter;
};

inline Conversion convert(std::span<const std::uint8_t> bytes, const ConvertOptions& options = {}) {
    Conversion c;
    if (options.convert_if) {
        brunavel header{brunavel::Detached{}};
        header.infile1.open_memory(bytes.data(), bytes.size());
        bool taken = header.ReadMicrodemHeader().empty() && header.run == brunavel::Run::going_on;
        c.left_out = taken && !options.convert_if(header);
    }
    c.converter = std::make_unique<brunavel>(brunavel::Detached{});
    brunavel& run = *c.converter;
    if (!c.left_out) {
        run.infileBuffer = options.name;
        run.infile1.open_memory(bytes.data(), bytes.size());
        run.GetMicrodemData();
        if (options.write && run.run == brunavel::Run::going_on) {
            run.outfile1.open_memory();
            run.WriteUsgsRecords();
            c.written = run.outfile1.close();
            c.output = run.outfile1.contents();
        }
    }
    run.console.flush();
    c.transcript = run.console.transcript();
    c.errors = run.console.errors();
    c.status = run.exit_status;
    return c;
}

}  // namespace testing_support
