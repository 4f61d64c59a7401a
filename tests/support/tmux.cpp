/*
 * Runs a shell command in a detached tmux session and plays the user at it. Key presses, resizes
 * and captures are each one tmux command line sent to the object's own socket, and the waits poll
 * captures of the screen. A wait that times out raises nothing and returns the last capture, so
 * the caller checks the text it gets back.
 */
#include "support/tmux.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/processes.h"
#include "support/run.h"

namespace testing_support {

bool have_tmux() { return run_shell("command -v tmux >/dev/null 2>&1") == 0; }

TmuxPane::TmuxPane(const std::string& command, int columns, int rows, int wait_seconds)
    : socket_("brunavel-test-" + std::to_string(getpid()) + "-" + std::to_string(++started_)),
      wait_seconds_(wait_seconds) {
    // Two shells parse command before it runs, the one that runs tmux and the one tmux starts for
    // the pane, so it is quoted twice.
    tmux("new-session -d -s t -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " " +
         shell_quoted("sh -c " + shell_quoted(command)));
}

TmuxPane::~TmuxPane() { tmux("kill-server"); }

void TmuxPane::keys(const std::string& keys) { tmux("send-keys -t t " + keys); }

// With -l the text is sent literally; otherwise a text such as Enter would press that key.
void TmuxPane::type(const std::string& text) { tmux("send-keys -t t -l " + shell_quoted(text)); }

void TmuxPane::resize(int columns) { tmux("resize-window -t t -x " + std::to_string(columns)); }

std::string TmuxPane::screen() { return tmux("capture-pane -p -t t -S -1000"); }

namespace {

std::string last_line_of(std::string s) {
    while (!s.empty() && s.back() == '\n') s.pop_back();
    // Without a newline rfind gives npos, and npos + 1 wraps to 0, which keeps the whole string.
    return s.substr(s.rfind('\n') + 1);
}

}  // namespace

std::string TmuxPane::last_line() { return last_line_of(screen()); }

std::string TmuxPane::wait_until(const std::function<bool(const std::string&)>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(wait_seconds_);
    std::string s;
    // The screen is captured and tested before the clock is read, so done sees one capture even
    // when wait_seconds_ is 0.
    while (!done(s = screen()) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return s;
}

std::string TmuxPane::wait_for(const std::string& text) {
    return wait_until([&](const std::string& s) { return s.find(text) != std::string::npos; });
}

std::string TmuxPane::wait_for_last_line(const std::string& line) {
    return last_line_of(wait_until([&](const std::string& s) { return last_line_of(s) == line; }));
}

void TmuxPane::to_input_question() {
    wait_for("  Press any key to continue");
    keys("Enter");
    wait_for("for example: c:\\inputfile.dem");
}

void TmuxPane::answer(const std::string& input, const std::string& output) {
    to_input_question();
    type(input);
    keys("Enter");
    wait_for("for example: a:\\outfile.dem");
    type(output);
    keys("Enter");
}

int TmuxPane::process_running(const std::filesystem::path& program) {
    std::vector<int> pids = {std::atoi(tmux("display-message -p -t t '#{pane_pid}'").c_str())};
    while (!pids.empty()) {
        int pid = pids.back();
        pids.pop_back();
        if (pid <= 0) continue;
        if (runs_program(pid, program)) return pid;
        // A process that has ended meanwhile has no such file: the loop reads nothing and the walk
        // goes on.
        std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
        for (int child; children >> child;) pids.push_back(child);
    }
    return 0;
}

std::string TmuxPane::tmux(const std::string& args) { return shell_output("tmux -L " + socket_ + " " + args); }

}  // namespace testing_support
