// The end of the program by a signal on POSIX systems. The handler runs in
// place of the program, at any point, so it uses async-signal-safe calls
// only, on what was made before it was armed.

#include <csignal>
#include <cstring>
#include <string_view>
#include <termios.h>
#include <unistd.h>

#include "platform/interrupt.h"
#include "platform/posix_system.h"

namespace {

// The break key, the terminal going away, and the usual requests to stop.
constexpr int kEndingSignals[] = {SIGINT, SIGHUP, SIGTERM, SIGQUIT};

struct Undo {
    volatile std::sig_atomic_t terminal_armed = 0;
    int terminal = -1;
    struct termios terminal_settings {};

    volatile std::sig_atomic_t file_armed = 0;
    std::string path;
    FileIdentity identity;
    std::string message;

    // Ours are installed while anything is to be undone; the handlers from
    // before are put back after.
    int armed = 0;
    struct sigaction previous[std::size(kEndingSignals)];
    bool installed[std::size(kEndingSignals)] = {};
};
Undo undo;
volatile std::sig_atomic_t line_open = 0;

// Async-signal-safe: one write, its result of no use in a handler.
void write_error_text(std::string_view text) {
    ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
    (void)ignored;
}

extern "C" void undo_and_end(int signal_number) {
    if (undo.terminal_armed) tcsetattr(undo.terminal, TCSANOW, &undo.terminal_settings);
    if (undo.file_armed && posix_system::remove_if_same(undo.path.c_str(), undo.identity)) {
        if (line_open) write_error_text("\n");  // after a progress line, on a line of its own
        write_error_text(undo.message);
    }
    // Blocked while this handler runs; delivered with its default action on return.
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

void arm() {
    if (undo.armed++ > 0) return;
    struct sigaction handler {};
    handler.sa_handler = undo_and_end;
    sigemptyset(&handler.sa_mask);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
        sigaction(kEndingSignals[i], nullptr, &undo.previous[i]);
        // A signal the program was started to ignore (nohup) stays ignored.
        undo.installed[i] = undo.previous[i].sa_handler != SIG_IGN;
        if (undo.installed[i]) sigaction(kEndingSignals[i], &handler, nullptr);
    }
}

void disarm() {
    if (undo.armed == 0 || --undo.armed > 0) return;
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
        if (undo.installed[i]) sigaction(kEndingSignals[i], &undo.previous[i], nullptr);
        undo.installed[i] = false;
    }
}

}  // namespace

namespace interrupt {

// A child of ours that could want the default does not exist.
void ignore_broken_pipe() { std::signal(SIGPIPE, SIG_IGN); }

void terminal_changed(Terminal terminal, const void* saved, std::size_t size) {
    if (undo.terminal_armed || size != sizeof undo.terminal_settings) return;
    undo.terminal = static_cast<int>(terminal);
    std::memcpy(&undo.terminal_settings, saved, size);
    undo.terminal_armed = 1;
    arm();
}

void terminal_restored() {
    if (!undo.terminal_armed) return;
    undo.terminal_armed = 0;
    disarm();
}

void remove_on_end(const std::string& path, const FileIdentity& identity, const std::string& message, std::intptr_t) {
    keep_on_end();
    undo.path = path;
    undo.identity = identity;
    undo.message = message;
    undo.file_armed = 1;
    arm();
}

void keep_on_end() {
    if (!undo.file_armed) return;
    undo.file_armed = 0;
    disarm();
}

FileAccess::FileAccess() = default;
FileAccess::~FileAccess() = default;
void file_closed(std::intptr_t) {}

void set_error_line_open(bool open) { line_open = open ? 1 : 0; }
bool error_line_open() { return line_open != 0; }

}  // namespace interrupt
