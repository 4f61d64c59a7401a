#pragma once

#include <chrono>
#include <csignal>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include "support/large_grid.h"
#include "support/run.h"

namespace testing_support {

// Writes in.dem into dir: a grid large enough (3000 x 3000) that the
// converter is still writing when it is stopped.
inline void write_large_grid(const TempDir& dir) { write_terrain_file(dir, "in.dem", 3000, 3000); }

// Converts in.dem in dir into out.dem and stops the converter once it has
// begun writing; then calls act with its process id and lets it go on.
// False if the conversion ended before it could be stopped, five times.
template <typename Act>
bool stopped_while_writing(const TempDir& dir, const RunOptions& options, Act act, RunResult& result) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::filesystem::remove(dir / "out.dem");
        RunningBrunavel run(dir, "in.dem\nout.dem\n", options);
        std::error_code ec;
        while (run.running() && (std::filesystem::file_size(dir / "out.dem", ec) == 0 || ec)) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        kill(run.pid(), SIGSTOP);
        bool caught = run.running();
        if (caught) act(run.pid());
        kill(run.pid(), SIGCONT);
        result = run.finish();
        if (caught) return true;
    }
    return false;
}

}  // namespace testing_support
