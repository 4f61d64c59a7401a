// The console's system calls on POSIX systems: standard streams, the key
// wait on a terminal and the terminal's width. Line editing is in
// line_editor_posix.cpp.

#include <cerrno>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/console_keys.h"
#include "platform/interrupt.h"
#include "platform/posix_system.h"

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

std::string posix_system::read_whole_key(int fd, unsigned char first) {
    return console_keys::whole_key(first, [fd] { return next_byte_of_key(fd); });
}

bool Console::is_terminal(int stream) { return isatty(stream) == 1; }

// A terminal outlives the program that it runs.
bool Console::window_is_own() { return false; }

int Console::terminal_columns(int stream) {
    struct winsize size {};
    if (ioctl(stream, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

FileIdentity Console::stream_identity(int stream) {
    struct stat st;
    return fstat(stream, &st) == 0 ? posix_system::identity_of(st) : FileIdentity{};
}

// CR, the text, erase to the end of the line (CSI K), in one write.
void Console::rewrite_row_native(int stream, std::string_view text) {
    std::string row = "\r";
    row.append(text).append("\x1b[K");
    write_native(stream, row);
}

void Console::write_native(int stream, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = posix_system::retry_interrupted([&] { return ::write(stream, text.data(), text.size()); });
        if (n < 0) return;  // a console that takes no output: nothing more can be said
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::ptrdiff_t Console::read_native(int stream, char* buffer, std::size_t size) {
    return posix_system::retry_interrupted([&] { return ::read(stream, buffer, size); });
}

// One key press from the terminal, all its bytes, with line mode and echo
// off; a key typed after it stays in the input. The ending signals stay
// enabled; the program's end puts the terminal back first
// (platform/interrupt.h). The prompt is shown once echo is off, so a key
// pressed as soon as it shows is never echoed.
void Console::wait_terminal_key() {
    struct termios saved_terminal;
    if (tcgetattr(in_, &saved_terminal) != 0) {
        flush();
        return;
    }
    struct termios raw = saved_terminal;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    interrupt::terminal_changed(in_, &saved_terminal, sizeof saved_terminal);
    tcsetattr(in_, TCSANOW, &raw);
    flush();

    unsigned char key;
    ssize_t n = posix_system::retry_interrupted([&] { return ::read(in_, &key, 1); });
    if (n == 1) posix_system::read_whole_key(in_, key);

    tcsetattr(in_, TCSANOW, &saved_terminal);
    interrupt::terminal_restored();
}
