// The standard streams' system calls on POSIX systems: whether one is a
// terminal, its width, reads and writes, and one key press with line mode
// and echo off. Line editing is in line_editor_posix.cpp.

#include <cerrno>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/interrupt.h"
#include "platform/posix_system.h"
#include "platform/terminal.h"

namespace {

// How long each further byte of one key press is waited for.
constexpr int kSequenceByteWaitMs = 50;

}  // namespace

int posix_system::next_byte_of_key(int fd) {
    struct pollfd ready = {fd, POLLIN, 0};
    int n = posix_system::retry_interrupted([&] { return poll(&ready, 1, kSequenceByteWaitMs); });
    unsigned char byte;
    if (n <= 0 || ::read(fd, &byte, 1) != 1) return -1;
    return byte;
}

bool terminal::is_terminal(int stream) { return isatty(stream) == 1; }

// A terminal outlives the program that it runs.
bool terminal::window_is_own() { return false; }

int terminal::columns(int stream) {
    struct winsize size {};
    if (ioctl(stream, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

FileIdentity terminal::identity(int stream) {
    struct stat st;
    return fstat(stream, &st) == 0 ? posix_system::identity_of(st) : FileIdentity{};
}

// CR, the text, erase to the end of the line (CSI K), in one write.
void terminal::rewrite_row(int stream, std::string_view text) {
    std::string row = "\r";
    row.append(text).append("\x1b[K");
    write(stream, row);
}

void terminal::write(int stream, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = posix_system::retry_interrupted([&] { return ::write(stream, text.data(), text.size()); });
        if (n < 0) return;  // a console that takes no output: nothing more can be said
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

// A terminal's own line mode edits what is typed here: Tab is a character.
std::ptrdiff_t terminal::read(int stream, char* buffer, std::size_t size, const Completion&) {
    return posix_system::retry_interrupted([&] { return ::read(stream, buffer, size); });
}

// One key press, all its bytes, with line mode and echo off; a key typed
// after it stays in the input.
void terminal::wait_key(int stream, const std::function<void()>& shown, const WholeKey& whole_key) {
    struct termios saved_terminal;
    if (tcgetattr(stream, &saved_terminal) != 0) {
        shown();
        return;
    }
    struct termios raw = saved_terminal;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    interrupt::terminal_changed(stream, &saved_terminal, sizeof saved_terminal);
    tcsetattr(stream, TCSANOW, &raw);
    shown();

    unsigned char key;
    ssize_t n = posix_system::retry_interrupted([&] { return ::read(stream, &key, 1); });
    if (n == 1) whole_key(key, [stream] { return posix_system::next_byte_of_key(stream); });

    tcsetattr(stream, TCSANOW, &saved_terminal);
    interrupt::terminal_restored();
}

// A name here is bytes, as a file system holds it.
std::vector<std::string> terminal::narrow_readings(std::string_view) { return {}; }
