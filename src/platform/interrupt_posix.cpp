// The end of the program by a signal on POSIX systems. The handler runs in
// place of the program, at any point, so it uses async-signal-safe calls
// only, on what was made before it was armed.

#include <csignal>
#include <fcntl.h>
#include <cstring>
#include <string_view>
#include <termios.h>
#include <unistd.h>

#include "platform/interrupt.h"
#include "platform/posix_system.h"

namespace {

// Every signal whose default ends the process, but for the program's own
// faults: the break keys, the terminal going away, the usual requests to
// stop, the timers and the CPU time limit, the user's own signals; and
// the real-time ones (ending_signal_range). SIGPIPE and SIGXFSZ are
// ignored for the whole run instead, so that the write fails and is
// reported.
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGUSR1, SIGUSR2,
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// The ending signals' numbers, from the list and from the real-time range.
template <typename Each>
void for_each_ending_signal(Each each) {
    for (int signal_number : kEndingSignals) each(signal_number);
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) each(signal_number);
}

struct Undo {
    volatile std::sig_atomic_t terminal_armed = 0;
    int terminal = -1;
    struct termios terminal_settings {};

    volatile std::sig_atomic_t file_armed = 0;
    int folder = AT_FDCWD;
    std::string path;  // in folder; empty: the file has no name, and goes with the process
    FileIdentity identity;
    std::string message;

    // Ours are installed while anything is to be undone; the handlers from
    // before are put back after.
    int armed = 0;
    struct sigaction previous[NSIG];
    bool installed[NSIG] = {};
};
Undo undo;
volatile std::sig_atomic_t line_open = 0;

// Held: how deep, and the signal mask to put back when the last one is let go.
int held_depth = 0;
sigset_t mask_before_held;

// Async-signal-safe: one write, its result of no use in a handler.
void write_error_text(std::string_view text) {
    ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
    (void)ignored;
}

sigset_t ending_signals() {
    sigset_t set;
    sigemptyset(&set);
    for_each_ending_signal([&](int signal_number) { sigaddset(&set, signal_number); });
    return set;
}

extern "C" void undo_and_end(int signal_number) {
    if (undo.terminal_armed) tcsetattr(undo.terminal, TCSANOW, &undo.terminal_settings);
    if (undo.file_armed &&
        (undo.path.empty() || posix_system::remove_if_same(undo.folder, undo.path.c_str(), undo.identity))) {
        if (line_open) write_error_text("\n");  // after a progress line, on a line of its own
        write_error_text(undo.message);
    }
    // Blocked while this handler runs; delivered with its default action on return.
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

bool at_default(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_DFL;
}

void arm() {
    if (undo.armed++ > 0) return;
    struct sigaction handler {};
    handler.sa_handler = undo_and_end;
    handler.sa_mask = ending_signals();  // one end at a time
    for_each_ending_signal([&](int signal_number) {
        // Only a signal found at its default action is taken over: one the
        // program was started to ignore (nohup) stays ignored, one with a
        // handler of a host's (a fuzzer's timer, a harness's) keeps it, and
        // one that cannot be had here (an emulator's own) is left alone.
        undo.installed[signal_number] = sigaction(signal_number, nullptr, &undo.previous[signal_number]) == 0 &&
                                        at_default(undo.previous[signal_number]) &&
                                        sigaction(signal_number, &handler, nullptr) == 0;
    });
}

void disarm() {
    if (undo.armed == 0 || --undo.armed > 0) return;
    for_each_ending_signal([](int signal_number) {
        if (undo.installed[signal_number]) sigaction(signal_number, &undo.previous[signal_number], nullptr);
        undo.installed[signal_number] = false;
    });
}

}  // namespace

namespace interrupt {

// A child of ours that could want the default does not exist.
void ignore_write_signals() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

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

void remove_on_end(std::intptr_t folder, const std::string& path, const FileIdentity& identity,
                   const std::string& message, std::intptr_t) {
    Held held;
    keep_on_end();
    undo.folder = folder < 0 ? AT_FDCWD : static_cast<int>(folder);
    undo.path = path;
    undo.identity = identity;
    undo.message = message;
    undo.file_armed = 1;
    arm();
}

void file_named(const std::string& path) {
    Held held;  // the handler never sees the name half changed
    if (undo.file_armed) undo.path = path;
}

void say_on_end(const std::string& message) { remove_on_end(-1, "", {}, message); }

void keep_on_end() {
    if (!undo.file_armed) return;
    undo.file_armed = 0;
    disarm();
}

Held::Held() {
    if (held_depth++ > 0) return;
    sigset_t ending = ending_signals();
    sigprocmask(SIG_BLOCK, &ending, &mask_before_held);
}

Held::~Held() {
    if (--held_depth == 0) sigprocmask(SIG_SETMASK, &mask_before_held, nullptr);
}

FileAccess::FileAccess() = default;
FileAccess::~FileAccess() = default;
void file_closed(std::intptr_t) {}

void set_error_line_open(bool open) { line_open = open ? 1 : 0; }
bool error_line_open() { return line_open != 0; }

}  // namespace interrupt
