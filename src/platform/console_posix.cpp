// The console's system calls on POSIX systems: standard streams, the key
// wait on a terminal, and line editing through libedit.

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include <editline/readline.h>

#include "platform/console.h"
#include "platform/posix_system.h"

namespace {

// The bytes of one key press after its first byte. Terminals send a key
// that has no character of its own as an escape sequence: ESC [ ... final
// (arrows, Home, End, PgUp, F5 and up), ESC O x (F1 to F4, keypad), ESC [ [ x
// (F1 to F5 on the Linux console), or ESC and a character (Alt). Its bytes
// come together, so a short wait for each tells a sequence from a lone Esc
// key. A character beyond ASCII comes as its UTF-8 bytes.
constexpr int kSequenceByteWaitMs = 50;

int next_byte_of_key(int fd) {
    struct pollfd ready = {fd, POLLIN, 0};
    int n = posix_system::retry_interrupted([&] { return poll(&ready, 1, kSequenceByteWaitMs); });
    unsigned char byte;
    if (n <= 0 || ::read(fd, &byte, 1) != 1) return -1;
    return byte;
}

void take_rest_of_key(int fd, unsigned char first) {
    constexpr unsigned char kEsc = 0x1B;
    if (first == kEsc) {
        int second = next_byte_of_key(fd);
        if (second == '[') {
            int c = next_byte_of_key(fd);
            if (c == '[') {
                next_byte_of_key(fd);
                return;
            }
            // Parameter and intermediate bytes, up to the final byte.
            while (c >= 0x20 && c < 0x40) c = next_byte_of_key(fd);
        } else if (second == 'O') {
            next_byte_of_key(fd);
        }
        return;
    }
    int continuation = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
    while (continuation-- > 0 && next_byte_of_key(fd) >= 0) {
    }
}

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
        ssize_t n = posix_system::retry_interrupted([&] { return ::write(stream, text.data(), text.size()); });
        if (n < 0) return;  // a console that takes no output: nothing more can be said
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::ptrdiff_t Console::read_native(int stream, char* buffer, std::size_t size) {
    return posix_system::retry_interrupted([&] { return ::read(stream, buffer, size); });
}

// One key press from the terminal, all its bytes, with line mode and echo
// off; a key typed after it stays in the input. The ending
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

    unsigned char key;
    ssize_t n = posix_system::retry_interrupted([&] { return ::read(in_, &key, 1); });
    if (n == 1) take_rest_of_key(in_, key);

    tcsetattr(in_, TCSANOW, &saved_terminal);
    terminal_changed = 0;
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
        sigaction(kEndingSignals[i], &previous[i], nullptr);
    }
}

namespace {

// Tab completion: the whole answer is one file name, blanks and all. The
// candidates are the entries of its directory (the current one for a bare
// name) that begin with its last part; a directory gets its '/', so that
// completion can go on into it, and a file nothing, since a blank after it
// would be part of the name.
std::vector<std::string> name_candidates;

char* next_name_candidate(const char* typed, int state) {
    static std::size_t next = 0;
    if (state == 0) {
        name_candidates.clear();
        next = 0;
        std::string text = typed;
        std::size_t slash = text.rfind('/');
        std::string folder = slash == std::string::npos ? "" : text.substr(0, slash + 1);
        std::string start = slash == std::string::npos ? text : text.substr(slash + 1);
        if (DIR* d = opendir(folder.empty() ? "." : folder.c_str())) {
            while (const dirent* entry = readdir(d)) {
                std::string name = entry->d_name;
                if (name == "." || name == ".." || name.compare(0, start.size(), start) != 0) continue;
                if (name[0] == '.' && start.empty()) continue;  // hidden unless asked for
                std::string candidate = folder + name;
                struct stat st;
                if (stat(candidate.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) candidate += '/';
                name_candidates.push_back(candidate);
            }
            closedir(d);
        }
    }
    if (next == name_candidates.size()) return nullptr;
    return strdup(name_candidates[next++].c_str());  // libedit frees it
}

}  // namespace

// libedit, through its readline interface: the cursor keys, Home and End,
// Backspace and Delete, Ctrl-U and Ctrl-W; Tab completes file and directory
// names; Up recalls the answers given earlier in this run. On Ctrl-C or a
// closed terminal it puts the terminal back and ends the program with the
// signal; Ctrl-D on an empty line is the end of input.
int Console::edit_line(std::string& line) {
    static bool initialised = false;
    if (!initialised) {
        rl_catch_signals = 1;
        rl_completion_entry_function = next_name_candidate;
        rl_completion_append_character = '\0';
        static char whole_line[] = "\n";  // nothing in an answer breaks it into words
        rl_completer_word_break_characters = whole_line;
        rl_basic_word_break_characters = whole_line;
        using_history();
        initialised = true;
    }
    char* typed = readline("");
    if (typed == nullptr) return 0;
    line = typed;
    std::free(typed);
    if (!line.empty()) add_history(line.c_str());
    return 1;
}
