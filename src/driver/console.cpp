#include "driver/console.h"

#include <cerrno>
#include <csignal>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr std::size_t kInputChunk = 4096;

// Terminal settings to put back if the program is ended during a key wait.
struct termios saved_terminal;
volatile std::sig_atomic_t terminal_changed = 0;

// The signals that end the program at a key wait: the break key, the
// console going away, and the usual requests to stop.
constexpr int kEndingSignals[] = {SIGINT, SIGHUP, SIGTERM, SIGQUIT};

extern "C" void restore_terminal_and_end(int signal_number) {
    if (terminal_changed) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    }
    // Blocked while this handler runs; delivered with its default action on return.
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

void write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return;  // a console that takes no output: nothing more can be said
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

// One key from the terminal, with line mode and echo off. The ending
// signals stay enabled; their handler puts the terminal back first. The
// prompt is shown once echo is off, so a key pressed as soon as it shows
// is never echoed.
template <class ShowPrompt>
void wait_terminal_key(ShowPrompt show_prompt) {
    if (tcgetattr(STDIN_FILENO, &saved_terminal) != 0) {
        show_prompt();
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
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    show_prompt();

    char key;
    while (::read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
    }

    tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    terminal_changed = 0;
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
        sigaction(kEndingSignals[i], &previous[i], nullptr);
    }
}

}  // namespace

Console::Console(int in_fd, int out_fd, int err_fd, std::string input)
    : in_fd_(in_fd), out_fd_(out_fd), err_fd_(err_fd), input_(std::move(input)) {}

Console Console::standard() {
    return Console(STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO, {});
}

Console Console::scripted(std::string input) {
    return Console(-1, -1, -1, std::move(input));
}

Console::~Console() { flush(); }

void Console::write(std::string_view text) { pending_ += text; }

void Console::write_line(std::string_view text) {
    pending_ += text;
    pending_ += '\n';
}

void Console::flush() {
    if (pending_.empty()) return;
    if (out_fd_ < 0) {
        transcript_ += pending_;
    } else {
        write_all(out_fd_, pending_);
    }
    pending_.clear();
}

void Console::error(std::string_view text) {
    flush();
    if (err_fd_ < 0) {
        errors_ += text;
    } else {
        write_all(err_fd_, text);
    }
}

bool Console::refill() {
    if (input_ended_ || in_fd_ < 0) {
        input_ended_ = true;
        return false;
    }
    input_.erase(0, input_pos_);
    input_pos_ = 0;
    std::size_t old_size = input_.size();
    input_.resize(old_size + kInputChunk);
    ssize_t n;
    do {
        n = ::read(in_fd_, input_.data() + old_size, kInputChunk);
    } while (n < 0 && errno == EINTR);
    input_.resize(old_size + (n > 0 ? static_cast<std::size_t>(n) : 0));
    if (n <= 0) {
        input_ended_ = true;  // end of input, or a console that can no longer be read
        return false;
    }
    return true;
}

int Console::peek() {
    if (input_pos_ == input_.size() && !refill()) return -1;
    return static_cast<unsigned char>(input_[input_pos_]);
}

int Console::get() {
    int c = peek();
    if (c >= 0) ++input_pos_;
    return c;
}

bool Console::read_line(char* buffer, std::size_t max_chars) {
    flush();
    std::size_t taken = 0;
    int c = 0;
    while (taken < max_chars && (c = peek()) >= 0 && c != '\n') {
        buffer[taken++] = static_cast<char>(get());
    }
    buffer[taken] = '\0';
    return taken > 0 || c >= 0;
}

void Console::discard_line(std::size_t max_chars) {
    for (std::size_t n = 0; n < max_chars; ++n) {
        int c = get();
        if (c < 0 || c == '\n') return;
    }
}

void Console::wait_key() {
    if (in_fd_ >= 0 && isatty(in_fd_)) {
        wait_terminal_key([this] { flush(); });
        return;
    }
    flush();
    if (peek() == '\n') get();
}
