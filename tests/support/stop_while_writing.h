#pragma once

// Stopping a conversion while it writes its output: a grid large enough
// to be caught writing, the file it writes before putting it in place,
// the writes paced on the test's leave, and the run stopped between two
// of them.

#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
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

// The bytes of the staged output that the converter pid writes in dir; 0
// while there is none, and once it is in the output's place.
inline std::uintmax_t staged_output_size(const TempDir& dir, int pid) {
    std::filesystem::path staged = staged_output(dir, pid);
    std::error_code ec;
    std::uintmax_t size = staged.empty() ? 0 : std::filesystem::file_size(staged, ec);
    return ec ? 0 : size;
}

// True while the staged output that the converter pid writes in dir is
// begun and not yet complete.
inline bool writing_staged_output(const TempDir& dir, int pid) {
    std::uintmax_t size = staged_output_size(dir, pid);
    return size > 0 && size < kLargeGridOutputBytes;
}

// The leave to write that a converter run with the options of paced()
// waits for before each write of its output (support/file_faults.cpp): a
// FIFO of its own, outside the test's folder.
class WritePace {
public:
    WritePace() {
        if (mkfifo(path().c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
        // Open for reading too, so that neither end waits for the other to open.
        leave_ = open(path().c_str(), O_RDWR | O_CLOEXEC);
        if (leave_ < 0) throw std::runtime_error("cannot open the pace");
    }
    ~WritePace() { let_go(); }
    WritePace(const WritePace&) = delete;
    WritePace& operator=(const WritePace&) = delete;

    RunOptions paced(RunOptions options) const {
        return options.preload(FILE_FAULTS_LIBRARY).set("BRUNAVEL_PACE_WRITES", path());
    }
    // The same, as assignments for env(1), for a converter that a shell
    // starts (a terminal's).
    std::string environment() const {
        return "LD_PRELOAD=" + shell_quoted(FILE_FAULTS_LIBRARY) + " BRUNAVEL_PACE_WRITES=" + shell_quoted(path()) +
               " ASAN_OPTIONS=verify_asan_link_order=0";
    }
    // One write more.
    void let_one_write() {
        if (write(leave_, "w", 1) != 1) throw std::runtime_error("cannot give the leave to write");
    }
    // Every write from now on, unpaced.
    void let_go() {
        if (leave_ >= 0) close(leave_);
        leave_ = -1;
    }

private:
    std::string path() const { return (dir_ / "pace").string(); }
    TempDir dir_;
    int leave_ = -1;
};

// Converts in.dem in dir into out.dem and stops the converter while its
// output is begun and not yet complete; then calls act with its process id
// and lets it go on. prepare runs before each attempt. False if the
// conversion ended before it could be stopped, five times, or if its
// output was not begun within a minute. The native converter writes its
// output on the test's leave (WritePace), and is caught after its first
// buffer on the first attempt however loaded the machine; the Windows
// build, which takes no preloaded library, is raced: stopped as soon as
// its output is seen to grow.
template <typename Act>
bool stopped_while_writing(const TempDir& dir, const RunOptions& options, Act act, RunResult& result,
                           const std::function<void()>& prepare = {}) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (prepare) prepare();
        const bool paced = !runs_windows_build();
        WritePace pace;
        RunningBrunavel run(dir, "in.dem\nout.dem\n", paced ? pace.paced(options) : options);
        if (paced) pace.let_one_write();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        bool begun = false;
        while (run.running() && !(begun = writing_staged_output(dir, run.process_id())) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        if (!begun && run.running()) {
            // Never begun: no further attempt would fare better.
            run.signal(SIGKILL);
            pace.let_go();
            result = run.finish();
            return false;
        }
        // Stopped, it writes no more: still short of the whole, it was caught writing.
        bool caught = run.signal(SIGSTOP) && run.running() && writing_staged_output(dir, run.pid());
        if (caught) act(run.pid());
        run.signal(SIGCONT);
        pace.let_go();
        result = run.finish();
        if (caught) return true;
        std::error_code ec;
        std::filesystem::remove(dir / "out.dem", ec);
    }
    return false;
}

}  // namespace testing_support
