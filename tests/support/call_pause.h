#pragma once

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "support/processes.h"
#include "support/run.h"

namespace testing_support {

// Stops the converter at one system call, once, until the test lets it go
// on (the preloaded library of file system faults, BRUNAVEL_PAUSE_AT in
// support/file_faults.cpp): a race with another user, or a signal at a
// step's edge, made certain instead of hoped for. point is
// "[after:]CALL[:NAME]", as "openat:out.dem" or "after:renameat".
class CallPause {
public:
    explicit CallPause(std::string point) : point_(std::move(point)) {
        for (const char* fifo : {"paused", "go"}) {
            if (mkfifo((dir_ / fifo).c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
        }
        // Open for reading and writing, so that neither end waits for the other to open.
        paused_ = open((dir_ / "paused").c_str(), O_RDWR | O_CLOEXEC);
        go_ = open((dir_ / "go").c_str(), O_RDWR | O_CLOEXEC);
        if (paused_ < 0 || go_ < 0) throw std::runtime_error("cannot open the pause's FIFOs");
    }
    ~CallPause() {
        let_go();
        if (paused_ >= 0) close(paused_);
    }
    CallPause(const CallPause&) = delete;
    CallPause& operator=(const CallPause&) = delete;

    RunOptions at(RunOptions options) const {
        return options.preload(FILE_FAULTS_LIBRARY)
            .set("BRUNAVEL_PAUSE_AT", point_)
            .set("BRUNAVEL_PAUSE_FIFOS", dir_.path().string());
    }

    // Waits until the converter stands at the call; false once it has ended
    // without coming to it.
    bool reached(RunningBrunavel& run) {
        for (;;) {
            struct pollfd ready = {paused_, POLLIN, 0};
            if (poll(&ready, 1, 100) == 1) {
                char byte;
                return read(paused_, &byte, 1) == 1;
            }
            if (!run.running()) return false;
        }
    }

    // Sends signal_number to the stopped converter and waits until it is
    // pending: blocked across the step, or about to end the run.
    void signal(RunningBrunavel& run, int signal_number) {
        int pid = run.pid();
        kill(pid, signal_number);
        while (run.running() && !signal_pending(pid, signal_number)) usleep(1000);
    }

    // It goes on, and every later call is made unpaused.
    void let_go() {
        if (go_ < 0) return;
        if (write(go_, "g", 1) != 1) throw std::runtime_error("cannot let the converter go on");
        close(go_);
        go_ = -1;
    }

private:
    std::string point_;
    TempDir dir_;
    int paused_ = -1;
    int go_ = -1;
};

}  // namespace testing_support
