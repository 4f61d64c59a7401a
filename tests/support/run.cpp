#include "support/run.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <poll.h>
#include <stdexcept>
#include <string_view>
#include <sys/personality.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/processes.h"

namespace testing_support {

namespace fs = std::filesystem;

TempDir::TempDir() : TempDir(fs::temp_directory_path()) {}

TempDir::TempDir(const fs::path& base) {
    std::string pattern = (base / "brunavel-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed in " + base.string());
    path_ = pattern;
}

namespace {

// Whether every folder from folder up to the root lets others search it.
bool others_can_reach(fs::path folder) {
    std::error_code ec;
    folder = fs::canonical(folder, ec);
    if (ec) return false;
    for (;; folder = folder.parent_path()) {
        fs::perms perms = fs::status(folder, ec).permissions();
        if (ec || (perms & fs::perms::others_exec) == fs::perms::none) return false;
        if (folder == folder.root_path()) return true;
    }
}

}  // namespace

TempDir TempDir::reachable_by_others(fs::perms mode) {
    std::error_code ec;
    fs::path temporary = fs::temp_directory_path(ec);
    for (const fs::path& base : {temporary, fs::path("/tmp"), fs::path("/var/tmp")}) {
        if (base.empty() || !others_can_reach(base)) continue;
        TempDir dir(base);
        fs::permissions(dir.path(), mode);
        return dir;
    }
    throw std::runtime_error("no folder that other users can reach: not TMPDIR, /tmp nor /var/tmp");
}

TempDir::~TempDir() {
    if (path_.empty()) return;  // moved away
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

void TempDir::write(const std::string& name, const std::vector<unsigned char>& bytes) const {
    write(name, std::string(bytes.begin(), bytes.end()));
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + name);
}

std::string TempDir::read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + name);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool TempDir::exists(const std::string& name) const { return fs::exists(fs::symlink_status(path_ / name)); }

namespace {

const char* environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

void fold_crlf(std::string& text) {
    std::size_t to = 0;
    for (std::size_t from = 0; from < text.size(); ++from) {
        if (!(text[from] == '\r' && from + 1 < text.size() && text[from + 1] == '\n')) text[to++] = text[from];
    }
    text.resize(to);
}

std::vector<std::string> blank_separated(std::string_view text) {
    std::vector<std::string> words;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = std::min(text.find(' ', at), text.size());
        if (end > at) words.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

}  // namespace

std::string shell_quoted(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

namespace {

std::vector<std::string> words_under(const char* runner, const std::string& program) {
    std::vector<std::string> words = blank_separated(runner);
    words.push_back(program);
    return words;
}

std::string command_of(const std::vector<std::string>& words) {
    std::string command;
    for (const std::string& word : words) {
        if (!command.empty()) command += ' ';
        command += shell_quoted(word);
    }
    return command;
}

}  // namespace

std::vector<std::string> runner_words(const std::string& program) {
    const char* runner = environment("BRUNAVEL_TEST_RUNNER");
    return words_under(runner != nullptr ? runner : BRUNAVEL_EMULATOR, program);
}

std::string runner_command(const std::string& program) { return command_of(runner_words(program)); }

RunOptions& RunOptions::preload(const std::string& library) {
    bool emulated = !blank_separated(BRUNAVEL_EMULATOR).empty();
    const std::string name = emulated ? "QEMU_SET_ENV" : "LD_PRELOAD";
    const std::string value = emulated ? "LD_PRELOAD=" + library : library;
    // A library preloaded already stays, the new one after it.
    for (auto& [set_name, set_value] : environment) {
        if (set_name != name) continue;
        if (set_value.find(library) == std::string::npos) set_value += ":" + library;
        return *this;
    }
    set("ASAN_OPTIONS", "verify_asan_link_order=0");
    return set(name, value);
}

RunOptions& RunOptions::file_faults(const std::vector<std::string>& faults) {
    preload(FILE_FAULTS_LIBRARY);
    for (const std::string& fault : faults) set(fault, "1");
    return *this;
}

std::string tool_command(const std::string& program) { return command_of(words_under(BRUNAVEL_EMULATOR, program)); }

std::string converter_binary() {
    const char* binary = environment("BRUNAVEL_TEST_BINARY");
    return binary != nullptr ? binary : BRUNAVEL_BINARY;
}

std::string converter_copy_in(const TempDir& dir) {
    fs::path copy = dir / fs::path(converter_binary()).filename().string();
    fs::copy_file(converter_binary(), copy, fs::copy_options::overwrite_existing);
    fs::permissions(copy, fs::perms(0755));
    return copy.string();
}

bool runs_windows_build() {
    const char* platform = environment("BRUNAVEL_TEST_PLATFORM");
    return platform != nullptr && std::string_view(platform) == "windows";
}

RunningBrunavel::RunningBrunavel(const TempDir& dir, const std::string& script, const RunOptions& options)
    : timeout_seconds_(options.timeout_seconds) {
    // The script lives beside the test directory, not in it, so that a test
    // sees only the files the converter made.
    script_dir_.write("stdin", script);
    std::string stdin_path = (script_dir_ / "stdin").string();

    // The runner, if any, then the program, then its arguments; made before
    // the fork, so that the child allocates nothing. Without a runner the
    // program is started under its own name, as from PATH.
    binary_ = converter_binary();
    const char* binary = binary_.c_str();
    std::vector<std::string> words = runner_words(binary_);
    runner_.assign(words.begin(), words.end() - 1);
    bool with_runner = !runner_.empty();
    if (!with_runner) words.front() = "brunavel";
    words.insert(words.end(), options.arguments.begin(), options.arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    int out_pipe[2], err_pipe[2], in_pipe[2] = {-1, -1};
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
    if (options.input_held_open && pipe(in_pipe) != 0) throw std::runtime_error("pipe failed");
    if (options.output_unread) {
        close(out_pipe[0]);  // before the child is made, so that no process ever reads it
        out_pipe[0] = -1;
    }
    child_ = fork();
    if (child_ < 0) throw std::runtime_error("fork failed");
    if (child_ == 0) {
        int in = options.input_held_open ? in_pipe[0] : open(stdin_path.c_str(), O_RDONLY);
        if (in < 0 || chdir(dir.path().c_str()) != 0) _exit(127);
        dup2(in, STDIN_FILENO);
        dup2(out_pipe[1], STDOUT_FILENO);
        dup2(options.errors_into_output ? out_pipe[1] : err_pipe[1], STDERR_FILENO);
        if (out_pipe[0] >= 0) close(out_pipe[0]);
        close(err_pipe[0]);
        if (options.input_held_open) close(in_pipe[1]);
        default_signals();
        if (options.sighup_ignored) ::signal(SIGHUP, SIG_IGN);
        for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
        if (options.address_space_bytes) {
            struct rlimit limit = {*options.address_space_bytes, *options.address_space_bytes};
            setrlimit(RLIMIT_AS, &limit);
        }
        if (options.file_size_bytes) {
            // Ignored, so that a write past the limit fails instead of ending the process.
            ::signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit = {*options.file_size_bytes, *options.file_size_bytes};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (with_runner) {
            // Wine, started on a randomized address space, now and then finds
            // its shared user data page taken and fails before the program
            // starts (see run_brunavel); on a fixed layout it did not once in
            // 24,000 runs. A failure to set it only leaves the layout random.
            personality(ADDR_NO_RANDOMIZE);
            execvp(argv.front(), argv.data());
        } else {
            execv(binary, argv.data());
        }
        _exit(127);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    out_ = out_pipe[0];
    err_ = err_pipe[0];
    if (options.input_held_open) {
        close(in_pipe[0]);
        input_ = in_pipe[1];
        if (write(input_, script.data(), script.size()) != static_cast<ssize_t>(script.size())) {
            throw std::runtime_error("cannot write the script");
        }
    }
}

RunningBrunavel::~RunningBrunavel() {
    if (!reaped_ && child_ > 0) {
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
    if (input_ >= 0) close(input_);
}

int RunningBrunavel::pid() {
    if (!signal(0)) throw std::runtime_error("the converter has ended: there is no process to signal");
    return child_;
}

bool RunningBrunavel::signal(int signal_number) {
    if (!runs_converter_) {
        runs_converter_ = runs_program(child_, binary_);
        // A process that maps nothing has ended, if running() reaps it.
        if (!runs_converter_ && !running()) return false;
    }
    if (!runs_converter_) {
        std::string what = "the process that the test started (" + std::to_string(child_) + ", named '" +
                           process_name(child_) + "') does not run the converter " + binary_;
        if (!runner_.empty()) {
            std::string runner;
            for (const std::string& word : runner_) runner += (runner.empty() ? "" : " ") + word;
            what += ": its runner '" + runner +
                    "' runs it in a process of its own, which a signal of the test would not reach; give a runner "
                    "that runs the program in the process that it starts (for Wine, its 64-bit loader: "
                    "-DBRUNAVEL_WINE=/usr/lib/wine/wine64)";
        }
        throw std::runtime_error(what);
    }
    if (reaped_) return false;
    return kill(child_, signal_number) == 0;
}

bool RunningBrunavel::running() {
    if (reaped_) return false;
    pid_t done = waitpid(child_, &status_, WNOHANG);
    if (done == child_) reaped_ = true;
    return !reaped_;
}

bool RunningBrunavel::collect(int wait_ms) {
    struct pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    std::string* sinks[2] = {&out_text_, &err_text_};
    int* ends[2] = {&out_, &err_};
    if (out_ < 0 && err_ < 0) return false;
    int ready = poll(fds, 2, wait_ms);
    if (ready < 0 && errno != EINTR) return false;
    for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char chunk[65536];
        ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
        if (n > 0) {
            sinks[i]->append(chunk, static_cast<std::size_t>(n));
        } else {
            close(fds[i].fd);
            *ends[i] = -1;
        }
    }
    return out_ >= 0 || err_ >= 0;
}

bool RunningBrunavel::wait_for_output(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds_);
    while (out_text_.find(text) == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !collect(static_cast<int>(left.count()))) return false;
    }
    return true;
}

RunResult RunningBrunavel::finish() {
    RunResult result;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds_);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timed_out = true;
            if (!reaped_) kill(child_, SIGKILL);
            break;
        }
        if (!collect(static_cast<int>(left.count()))) break;
    }
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
    if (input_ >= 0) close(input_);
    input_ = -1;
    result.out = std::move(out_text_);
    result.err = std::move(err_text_);
    out_ = err_ = -1;
    if (!reaped_) {
        waitpid(child_, &status_, 0);
        reaped_ = true;
    }
    if (runs_windows_build()) {
        fold_crlf(result.out);
        fold_crlf(result.err);
    }
    if (WIFEXITED(status_)) {
        result.exit_status = WEXITSTATUS(status_);
    } else if (WIFSIGNALED(status_)) {
        result.signal = WTERMSIG(status_);
    }
    return result;
}

namespace {

// Runs of the Windows build under Wine in this test program, and those of
// them that gave no output at all and were made again. Said at the end of
// every test program that ran the Windows build, so that a rise shows in
// the test logs.
struct WineRunCount {
    int runs = 0;
    int empty = 0;
    ~WineRunCount() {
        if (runs == 0) return;
        std::cerr << "note: " << runs << (runs == 1 ? " run" : " runs") << " of the Windows build under Wine; " << empty
                  << " gave no output at all and " << (empty == 1 ? "was" : "were") << " made again\n";
    }
};
WineRunCount wine_runs;

}  // namespace

RunResult run_brunavel(const TempDir& dir, const std::string& script, const RunOptions& options) {
    auto started = std::chrono::steady_clock::now();
    RunResult result = RunningBrunavel(dir, script, options).finish();
    if (!runs_windows_build()) return result;
    ++wine_runs.runs;
    // Three times in 26,800 runs on a randomized address space, Wine failed
    // before the program started: it could not map the shared user data page
    // where the layout put something else ("err:virtual:virtual_alloc_first_teb
    // wine: failed to map the shared user data: c0000018", hidden by
    // WINEDEBUG=-all), and exited with status 1 at once, with nothing on
    // either stream. The child's layout is fixed for that reason; should
    // it still happen (every run of the converter writes its banner at
    // least), the run is made once more, and counted.
    if (result.out.empty() && result.err.empty() && !result.timed_out) {
        ++wine_runs.empty;
        auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::cerr << "note: Wine gave no output of the Windows build (exit status " << result.exit_status << ", signal "
                  << result.signal << ", after " << seconds << " s); running it again\n";
        result = RunningBrunavel(dir, script, options).finish();
    }
    return result;
}

}  // namespace testing_support
