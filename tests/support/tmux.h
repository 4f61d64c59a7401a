#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace testing_support {

bool have_tmux();

// A terminal for the tests that type at one: a tmux pane, on a server of
// its own (a killed server may still be going down when the next test
// starts one on the same socket), that runs a shell command under sh.
// tmux starts the pane's shell with SIGTTIN and SIGTTOU ignored: a
// program under test in command is started through with_default_signals.
class TmuxPane {
public:
    // waits_seconds: how long each wait for the screen lasts at most.
    TmuxPane(const std::string& command, int columns, int rows, int wait_seconds);
    ~TmuxPane();
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;

    // Keys by tmux's names ("Enter", "C-c", "-H 1b 5b 41"), several to a call.
    void keys(const std::string& keys);
    // text typed as it is.
    void type(const std::string& text);
    void resize(int columns);

    // The screen and what has scrolled off it, a row a line.
    std::string screen();
    // The last line of the screen that holds anything.
    std::string last_line();

    // The screen once done holds for it, or once the wait is over.
    std::string wait_until(const std::function<bool(const std::string&)>& done);
    // The screen once it shows text, or once the wait is over.
    std::string wait_for(const std::string& text);
    // The last line once it is line, or once the wait is over.
    std::string wait_for_last_line(const std::string& line);

    // The dialogue's first steps: Enter at the banner, and the input
    // question waited for; then both names typed, each question waited for.
    void to_input_question();
    void answer(const std::string& input, const std::string& output);

    // The process under the pane's shell that runs program (runs_program);
    // 0 when there is none.
    int process_running(const std::filesystem::path& program);

private:
    std::string tmux(const std::string& args);
    static inline int started_ = 0;
    std::string socket_;
    int wait_seconds_;
};

}  // namespace testing_support
