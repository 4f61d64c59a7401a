// The console's system calls on POSIX systems: standard streams, and the
// key wait on a terminal.

#include <cerrno>
#include <csignal>
#include <termios.h>
#include <unistd.h>

#include "driver/console.h"

namespace {

// The terminal, and its settings to put back if the program is ended
// during a key wait.
int waiting_terminal = STDIN_FILENO;
struct termios saved_terminal;
volatile std::sig_atomic_t terminal_changed = 0;

// The signals that end the program at a key wait: the break key, the
// console going away, and the usual requests to stop.
constexpr int kEndingSignals[] = {SIGINT, SIGHUP, SIGTERM, SIGQUIT};

extern "C" void restore_terminal_and_end(int signal_number) {
    if (terminal_changed) {
        tcsetattr(waiting_terminal, TCSANOW, &saved_terminal);
    }
    // Blocked while this handler runs; delivered with its default action on return.
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

}  // namespace

bool Console::is_terminal(int stream) { return isatty(stream) == 1; }

void Console::write_native(int stream, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(stream, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return;  // a console that takes no output: nothing more can be said
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::ptrdiff_t Console::read_native(int stream, char* buffer, std::size_t size) {
    ssize_t n;
    do {
        n = ::read(stream, buffer, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

// One key from the terminal, with line mode and echo off. The ending
// signals stay enabled; their handler puts the terminal back first. The
// prompt is shown once echo is off, so a key pressed as soon as it shows
// is never echoed.
void Console::wait_terminal_key() {
    waiting_terminal = in_;
    if (tcgetattr(in_, &saved_terminal) != 0) {
        flush();
        return;
    }
    struct sigaction ending {}, previous[std::size(kEndingSignals)];
    ending.sa_handler = restore_terminal_and_end;
    sigemptyset(&ending.sa_mask);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
        sigaction(kEndingSignals[i], &ending, &previous[i]);
    }

    struct termios raw = saved_terminal;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    terminal_changed = 1;
    tcsetattr(in_, TCSANOW, &raw);
    flush();

    char key;
    while (::read(in_, &key, 1) < 0 && errno == EINTR) {
    }

    tcsetattr(in_, TCSANOW, &saved_terminal);
    terminal_changed = 0;
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
        sigaction(kEndingSignals[i], &previous[i], nullptr);
    }
}

int Console::edit_line(std::string&) { return -1; }
