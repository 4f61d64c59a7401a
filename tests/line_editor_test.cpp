// Answers typed at a terminal: a child process reads one line through the
// console, with its standard input and output a pseudo-terminal, while the
// test types on the other side, byte by byte and with pauses where a case
// asks for them. The child reads in C.UTF-8, as the converter does in the
// C locale.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <poll.h>
#include <pwd.h>
#include <set>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "console/console.h"
#include "console/keys.h"
#include "support/processes.h"
#include "support/run.h"

namespace {

using testing_support::TempDir;

// Bytes typed once the child has taken all before them and waits for a
// key; or, late, during the key reader's second wait for the next byte of
// the key under way, once its first wait has passed in vain (as after a
// pause on a slow link).
struct Keys {
    std::string bytes;
    bool late = false;
};

// How long the key reader waits for each further byte of a key.
constexpr auto kByteWait = std::chrono::milliseconds(50);

// The system calls that the child waits in: for a key, and for the next
// byte of one (poll, where the system has it).
constexpr long kKeyCall = SYS_read;
#ifdef SYS_poll
constexpr long kNextByteCall = SYS_poll;
#else
constexpr long kNextByteCall = SYS_ppoll;
#endif

// The system call that process pid waits in, as the kernel shows it; -1
// while it runs.
long call_of(pid_t pid) {
    long call = -1;
    std::ifstream("/proc/" + std::to_string(pid) + "/syscall") >> call;  // "running" reads as none
    return call;
}

// The call that the child waits in once it is one of calls, or after ten
// seconds.
long wait_in(pid_t child, std::initializer_list<long> calls) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        long call = call_of(child);
        if (std::find(calls.begin(), calls.end(), call) != calls.end() || std::chrono::steady_clock::now() > deadline)
            return call;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

// Waits until the program on the other side of the pseudo-terminal master
// reads keys one by one (line mode off, as the editor sets it), so that no
// key is typed while the terminal's own line editing would still take it.
void wait_for_character_mode(int master) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    struct termios mode {};
    while (tcgetattr(master, &mode) == 0 && (mode.c_lflag & ICANON) != 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Reads what fd has until it ends or nothing comes for a while.
std::string drain(int fd, int wait_ms) {
    std::string got;
    char chunk[4096];
    struct pollfd ready = {fd, POLLIN, 0};
    while (poll(&ready, 1, wait_ms) > 0) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) break;
        got.append(chunk, static_cast<std::size_t>(n));
    }
    return got;
}

// The answers that Console::read_line takes, one after the other, in a
// child that first runs prepare (a folder to work in, an environment),
// with the keys typed on its terminal: the last answer, after the others
// each with a line end; "(none)" for a read that gave no line. late_in_time
// is false if a late key came only after the child had stopped waiting for
// it (a test process held up for longer than the reader's wait).
std::string answers_typed(const std::vector<Keys>& keys, int answers, const std::function<void()>& prepare,
                          bool* late_in_time = nullptr) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    EXPECT_EQ(grantpt(master), 0);
    EXPECT_EQ(unlockpt(master), 0);
    std::string slave_name = ptsname(master);
    int result[2];
    EXPECT_EQ(pipe(result), 0);
    pid_t child = fork();
    if (child == 0) {
        testing_support::default_signals();
        int slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
        if (slave < 0) _exit(100);
        dup2(slave, STDIN_FILENO);
        dup2(slave, STDOUT_FILENO);
        close(result[0]);
        if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) _exit(101);
        prepare();
        Console console = Console::standard();
        std::string reply;
        for (int i = 0; i < answers; ++i) {
            std::string line;
            if (i > 0) reply += '\n';
            reply += console.read_line(line) ? line : "(none)";
        }
        if (write(result[1], reply.data(), reply.size()) < 0) _exit(102);
        _exit(0);
    }
    close(result[1]);
    for (const Keys& k : keys) {
        wait_for_character_mode(master);
        if (!k.late) {
            EXPECT_EQ(wait_in(child, {kKeyCall}), kKeyCall) << "the child never waited for a key";
        } else {
            // The reader's first wait, seen; once it is over, the second.
            wait_in(child, {kNextByteCall});
            std::this_thread::sleep_for(kByteWait + std::chrono::milliseconds(1));
            if (wait_in(child, {kNextByteCall, kKeyCall}) != kNextByteCall && late_in_time != nullptr) {
                *late_in_time = false;
            }
        }
        EXPECT_EQ(write(master, k.bytes.data(), k.bytes.size()), static_cast<ssize_t>(k.bytes.size()));
        drain(master, 0);  // the echo, so that the terminal never fills
    }
    std::string answer;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        drain(master, 10);
        struct pollfd ready = {result[0], POLLIN, 0};
        if (poll(&ready, 1, 10) != 0) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            break;
        }
    }
    answer = drain(result[0], 1000);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    close(result[0]);
    close(master);
    return answer;
}

std::string answer_typed(
    const std::vector<Keys>& keys, const std::function<void()>& prepare = [] {}) {
    return answers_typed(keys, 1, prepare);
}

// Every sequence the editor binds, in each form terminals send it: the
// normal (CSI) form, the application mode's (SS3), and the VT220 keypad's.
// Written out literally, so that a form the editor stops binding shows
// here, and checked against the table of the keys it binds, so that a
// form bound there has its case here. Ctrl-A is Home without a sequence;
// Up and Down go through the answers given before.
TEST(LineEditor, EveryBoundSequenceEdits) {
    // clang-format off
    struct Case {
        const char* key;
        const char* sequence;
        const char* before;  // typed before it, and after it:
        const char* after;
        int answers;
        const char* last_answer;
    } cases[] = {
        {"Left", "\x1b[D", "ab", "X\r", 1, "aXb"},
        {"Left", "\x1bOD", "ab", "X\r", 1, "aXb"},
        {"Right", "\x1b[C", "ab\x01", "X\r", 1, "aXb"},
        {"Right", "\x1bOC", "ab\x01", "X\r", 1, "aXb"},
        {"Home", "\x1b[H", "ab", "X\r", 1, "Xab"},
        {"Home", "\x1bOH", "ab", "X\r", 1, "Xab"},
        {"Home", "\x1b[1~", "ab", "X\r", 1, "Xab"},
        {"End", "\x1b[F", "ab\x01", "X\r", 1, "abX"},
        {"End", "\x1bOF", "ab\x01", "X\r", 1, "abX"},
        {"End", "\x1b[4~", "ab\x01", "X\r", 1, "abX"},
        {"Delete", "\x1b[3~", "ab\x01", "\r", 1, "b"},
        {"Up", "\x1b[A", "first\r", "\r", 2, "first"},
        {"Up", "\x1bOA", "first\r", "\r", 2, "first"},
        {"Down", "\x1b[B", "first\r\x1b[A", "x\r", 2, "x"},
        {"Down", "\x1bOB", "first\r\x1bOA", "x\r", 2, "x"},
    };
    // clang-format on
    std::set<std::pair<std::string, std::string>> bound, tested;
    for (const console_keys::EditorKey& key : console_keys::kEditorKeys) {
        for (std::string_view sequence : key.sequences) {
            if (!sequence.empty()) bound.emplace(key.name, sequence);
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " as " + (c.sequence + 1));
        tested.emplace(c.key, c.sequence);
        std::string answers = answers_typed({{std::string(c.before) + c.sequence + c.after}}, c.answers, [] {});
        EXPECT_EQ(answers.substr(answers.rfind('\n') + 1), c.last_answer);
    }
    EXPECT_EQ(tested, bound) << "each key of console_keys::kEditorKeys, in each of its forms, has a case here";
}

// ~/.editrc (here the file that EDITRC names, as libedit reads it in
// place of ~/.editrc) binds the program's keys otherwise, over its own
// bindings; a binding for a key that is none of them, Page Up here, never
// fires: its sequence is dropped before the editor sees it.
TEST(LineEditor, EditrcRebindsTheProgramsKeysAndNoOther) {
    TempDir dir;
    dir.write("editrc", "bind \"\\e[A\" ed-move-to-beg\nbind \"\\e[5~\" ed-move-to-beg\n");
    auto with_editrc = [&] { setenv("EDITRC", (dir / "editrc").c_str(), 1); };
    EXPECT_EQ(answer_typed({{"ab\x1b[AX\r"}}, with_editrc), "Xab");   // Up, to the start of the line
    EXPECT_EQ(answer_typed({{"ab\x1b[5~X\r"}}, with_editrc), "abX");  // Page Up, nothing
    EXPECT_EQ(answer_typed({{"ab\x1b[AX\r"}}), "abX");                // Up without it: no answer to recall
}

// A character whose last byte comes late, as over a slow link, once the
// reader has waited for it once in vain, is still one character: here ü,
// so that Backspace takes it whole. A test held up past the reader's second
// wait tries again.
TEST(LineEditor, ACharacterWhoseLastByteComesLateIsOneCharacter) {
    for (int attempt = 1;; ++attempt) {
        bool late_in_time = true;
        std::string answer = answers_typed(
            {{"z\xc3"}, {"\xbc", true}, {"\xc3\xbc\x7f.dem\r"}}, 1, [] {}, &late_in_time);
        if (!late_in_time && attempt < 5) continue;
        EXPECT_TRUE(late_in_time) << "five times the late byte came after the reader's second wait";
        EXPECT_EQ(answer, "z\xc3\xbc.dem");
        break;
    }
}

// ~/ is the home folder from HOME, and from the user database when HOME is
// not set.
TEST(LineEditor, TildeWithoutHomeIsTheUsersHomeFolder) {
    const passwd* me = getpwuid(getuid());
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(answer_typed({{"~/x.dem\r"}}, [] { unsetenv("HOME"); }), std::string(me->pw_dir) + "/x.dem");
    EXPECT_EQ(answer_typed({{"~/x.dem\r"}}, [] { setenv("HOME", "/some/home", 1); }), "/some/home/x.dem");
}

// Tab offers a hidden name (a leading '.') only when the typed part starts
// with '.'; two folders down it tells a folder, which gets its '/', from a
// file, which gets nothing; a name that is not UTF-8 it does not offer.
TEST(LineEditor, TabCompletesHiddenNamesOnlyForADotAndGoesDownFolders) {
    TempDir dir;
    dir.write(".hidden.dem", "");
    dir.write("in.dem", "");
    std::filesystem::create_directories(dir / ".tree" / "sub" / "deep");
    dir.write(".tree/sub/other.dem", "");
    dir.write(".tree/sub/deep/last.dem", "");
    dir.write("b\x80.dem", "");  // no UTF-8
    auto in_dir = [&] {
        if (chdir(dir.path().c_str()) != 0) _exit(103);
    };
    struct Case {
        const char* typed;
        const char* answer;
    } cases[] = {
        {"\t\r", "in.dem"},  // the one name that is not hidden
        {".h\t\r", ".hidden.dem"},
        {".tree/sub/dee\t\r", ".tree/sub/deep/"},
        {".tree/sub/dee\tl\t\r", ".tree/sub/deep/last.dem"},
        {".tree/sub/o\t\r", ".tree/sub/other.dem"},
        {"b\t\r", "b"},  // a name that is no text is not offered, and the typed part stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(answer_typed({{c.typed}}, in_dir), c.answer);
    }
}

}  // namespace
