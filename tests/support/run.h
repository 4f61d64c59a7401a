#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// A fresh directory, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir();
    // In base rather than in TMPDIR.
    explicit TempDir(const std::filesystem::path& base);
    // One that other users can enter (mode 0755, or mode for the folder
    // itself), made where they can reach it: in the first of TMPDIR, /tmp
    // and /var/tmp whose every folder up to the root lets others search
    // it, whatever the test's TMPDIR and the build's folder are (a folder
    // of mode 0700, as mktemp -d and libpam-tmpdir make them).
    static TempDir reachable_by_others(std::filesystem::perms mode = std::filesystem::perms(0755));
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir(TempDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    void write(const std::string& name, const std::vector<unsigned char>& bytes) const;
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

private:
    std::filesystem::path path_;
};

struct RunOptions {
    int timeout_seconds = 30;
    std::optional<unsigned long> address_space_bytes;  // RLIMIT_AS of the run
    std::optional<unsigned long> file_size_bytes;      // RLIMIT_FSIZE: writes beyond it fail with EFBIG
    bool errors_into_output = false;                   // standard error joined to standard output, as on a terminal
    bool sighup_ignored = false;                       // started as nohup starts a program
    bool input_held_open = false;                      // standard input a pipe that stays open after the script
    bool output_unread = false;                        // standard output a pipe whose reader has gone
    std::vector<std::string> arguments;                // after the program's name
    std::vector<std::pair<std::string, std::string>> environment;  // set for the run, besides the test's own

    RunOptions& args(std::vector<std::string> given) {
        arguments = std::move(given);
        return *this;
    }
    RunOptions& set(std::string name, std::string value) {
        environment.emplace_back(std::move(name), std::move(value));
        return *this;
    }
    // The converter with library preloaded; under the build's emulator
    // (qemu-user) it is the emulated program's, not the emulator's own.
    // AddressSanitizer is told to let it come before its own runtime. A
    // library preloaded already stays, the new one after it.
    RunOptions& preload(const std::string& library);
    // The preloaded library of file system faults (support/file_faults.cpp)
    // with each fault named on, such as BRUNAVEL_NO_TMPFILE: no unnamed
    // files, as a file system without them has none.
    RunOptions& file_faults(const std::vector<std::string>& faults);
    RunOptions& timeout(int seconds) {
        timeout_seconds = seconds;
        return *this;
    }
    RunOptions& address_space(unsigned long bytes) {
        address_space_bytes = bytes;
        return *this;
    }
    RunOptions& file_size(unsigned long bytes) {
        file_size_bytes = bytes;
        return *this;
    }
    RunOptions& join_errors() {
        errors_into_output = true;
        return *this;
    }
    RunOptions& ignore_sighup() {
        sighup_ignored = true;
        return *this;
    }
    RunOptions& hold_input_open() {
        input_held_open = true;
        return *this;
    }
    RunOptions& close_output() {
        output_unread = true;
        return *this;
    }
};

struct RunResult {
    std::string out;
    std::string err;
    int exit_status = -1;  // -1 when ended by a signal
    int signal = 0;
    bool timed_out = false;
};

// Every program a test starts is started through the runner. The
// converter's is the command that BRUNAVEL_TEST_RUNNER holds if it is set
// (wine, for the Windows build), or else the emulator that the build runs
// its programs under (qemu-user, for a cross build), split at blanks; none
// when neither is set. runner_words gives the words that start program;
// runner_command, the same as a shell command, each word quoted.
std::vector<std::string> runner_words(const std::string& program);
std::string runner_command(const std::string& program);
// The same for a tool of this build (make-microdem): the build's emulator
// alone, since the Windows build's tests use the tools built for this system.
std::string tool_command(const std::string& program);
// word as one word of a shell command: in single quotes.
std::string shell_quoted(const std::string& word);

// The converter under test is the one built beside the tests, or the one
// that BRUNAVEL_TEST_BINARY names (converter_binary), started through the
// runner. BRUNAVEL_TEST_PLATFORM=windows says that it is the Windows
// build: its console text has CR LF line ends folded to LF, and cases that
// only a POSIX system can give are left out.
std::string converter_binary();
bool runs_windows_build();
// A copy of converter_binary() in dir, which another user can read and
// run there (a program run as another user cannot be reached, nor read by
// valgrind or qemu, inside a build folder closed to others).
std::string converter_copy_in(const TempDir& dir);

// At the top of a case that only a POSIX system can give: on the Windows
// build it skips, and says why.
#define SKIP_ON_THE_WINDOWS_BUILD(why) \
    if (testing_support::runs_windows_build()) GTEST_SKIP() << "not for the Windows build: " << (why)

// Runs the converter in dir with standard input read from a file that
// holds script, as a shell pipeline or a redirection would give it.
RunResult run_brunavel(const TempDir& dir, const std::string& script, const RunOptions& options = {});

// The converter started in dir on script, for tests that act on it while
// it runs; finish() collects what run_brunavel returns.
class RunningBrunavel {
public:
    RunningBrunavel(const TempDir& dir, const std::string& script, const RunOptions& options = {});
    ~RunningBrunavel();
    RunningBrunavel(const RunningBrunavel&) = delete;
    RunningBrunavel& operator=(const RunningBrunavel&) = delete;

    // The converter's process id, once it has shown that it runs (by its
    // output, or a file it writes): the process started, which must run
    // the converter itself. A runner that starts the converter in a
    // process of its own (see runs_program) would have the test signal
    // another process: that throws, saying what the process runs instead,
    // and so does a converter that has ended.
    int pid();
    // The process started, unchecked: for looking at what it has open
    // (/proc/PID/fd) before anything else shows that it runs.
    int process_id() const { return child_; }
    // Sends signal_number to the converter (checked as pid() checks it);
    // false, sending nothing, once it has ended.
    bool signal(int signal_number);
    // True while it has not ended; an ended child is left to finish().
    bool running();
    // Reads standard output until it holds text; false if it ended, or
    // after the timeout, before that.
    bool wait_for_output(const std::string& text);
    RunResult finish();

private:
    // Reads what the pipes hold, waiting at most wait_ms; false once both have ended.
    bool collect(int wait_ms);

    TempDir script_dir_;
    std::string binary_;
    std::vector<std::string> runner_;  // the words before the converter's
    bool runs_converter_ = false;
    int child_ = -1;
    int out_ = -1, err_ = -1;
    int input_ = -1;  // the writing end of a standard input held open
    std::string out_text_, err_text_;
    int timeout_seconds_;
    bool reaped_ = false;
    int status_ = 0;
};

}  // namespace testing_support
