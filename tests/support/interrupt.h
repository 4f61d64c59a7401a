#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "support/large_grid.h"
#include "support/run.h"

namespace testing_support {

constexpr int kLargeGridSide = 3000;
// The whole USGS file of the large grid: Type A, 18 blocks of 1024 bytes for
// each profile of 3000 elevations, Type C.
constexpr std::uintmax_t kLargeGridOutputBytes = 1024 + std::uintmax_t{kLargeGridSide} * 18 * 1024 + 60;

// Writes in.dem into dir: a grid large enough (3000 x 3000) that the
// converter is still writing when it is stopped.
inline void write_large_grid(const TempDir& dir) { write_terrain_file(dir, "in.dem", kLargeGridSide, kLargeGridSide); }

// The file that the converter writes the output into before it puts it
// in the output's place, under a name of its own beside the output's (one
// that holds ".brunavel-"); an empty path while there is none.
inline std::filesystem::path staged_output(const TempDir& dir) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path(), ec)) {
        if (entry.path().filename().string().find(".brunavel-") != std::string::npos) return entry.path();
    }
    return {};
}

// The same, or where the file system allows it, the file without a name
// that the process pid (the converter) writes in dir: found by the link
// of its descriptor, "DIR/#INODE (deleted)", which leads to it.
inline std::filesystem::path staged_output(const TempDir& dir, int pid) {
    std::filesystem::path named = staged_output(dir);
    if (!named.empty()) return named;
    std::error_code ec;
    const std::string folder = dir.path().string() + "/#";
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
        if (!ec && target.starts_with(folder) && target.ends_with(" (deleted)")) return entry.path();
    }
    return {};
}

// True while the staged output that the converter pid writes in dir is
// begun and not yet complete.
inline bool writing_staged_output(const TempDir& dir, int pid) {
    std::filesystem::path staged = staged_output(dir, pid);
    std::error_code ec;
    std::uintmax_t size = staged.empty() ? 0 : std::filesystem::file_size(staged, ec);
    return !staged.empty() && !ec && size > 0 && size < kLargeGridOutputBytes;
}

// Converts in.dem in dir into out.dem and stops the converter while its
// output is begun and not yet complete; then calls act with its process id
// and lets it go on. prepare runs before each attempt. False if the
// conversion ended before it could be stopped, five times.
template <typename Act>
bool stopped_while_writing(const TempDir& dir, const RunOptions& options, Act act, RunResult& result,
                           const std::function<void()>& prepare = {}) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (prepare) prepare();
        RunningBrunavel run(dir, "in.dem\nout.dem\n", options);
        while (run.running() && !writing_staged_output(dir, run.process_id())) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        // Stopped, it writes no more: still short of the whole, it was caught writing.
        bool caught = run.signal(SIGSTOP) && run.running() && writing_staged_output(dir, run.pid());
        if (caught) act(run.pid());
        run.signal(SIGCONT);
        result = run.finish();
        if (caught) return true;
        std::error_code ec;
        std::filesystem::remove(dir / "out.dem", ec);
    }
    return false;
}

}  // namespace testing_support
