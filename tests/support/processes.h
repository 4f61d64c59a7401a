#pragma once

#include <filesystem>
#include <string>

// How the tests start programs and find them again. Every program a test
// starts begins with every signal at its default action and none blocked,
// whatever the test program was started with: a job that a
// non-interactive shell puts in the background starts with SIGINT and
// SIGQUIT ignored, nohup ignores SIGHUP, and tmux starts its panes with
// SIGTTIN and SIGTTOU ignored. The converter keeps a signal ignored that
// it was started to ignore, so a test's signal would then never end it.
namespace testing_support {

// Every signal's action back to the default and the signal mask emptied:
// in a child between fork and exec (it is async-signal-safe).
void default_signals();

// Runs command with /bin/sh -c, as std::system does but with the signals
// at their defaults; the wait status, as std::system gives it.
int run_shell(const std::string& command);
// The same, and what it wrote on standard output and standard error.
std::string shell_output(const std::string& command);

// command started as run_shell starts it, and left running beside the
// test (a program that holds a file open while the converter runs), its
// standard output read a line at a time. It is waited for at the latest
// when it goes out of scope: what it waits for must have come by then.
class RunningShell {
public:
    explicit RunningShell(const std::string& command);
    ~RunningShell();
    RunningShell(const RunningShell&) = delete;
    RunningShell& operator=(const RunningShell&) = delete;

    // Its standard output up to the next line end, without it; at the end
    // of its output, what is left (empty once all is read).
    std::string line();
    // Waits for it to end, its output no longer read; the wait status.
    int wait();

private:
    int pid_ = -1;
    int out_ = -1;
    std::string unread_;
    bool waited_ = false;
    int status_ = 0;
};

// command, as a shell command that runs it with every signal at its
// default action: for what a shell of another program runs (a tmux pane,
// whose mask tmux empties), which a test cannot start itself.
std::string with_default_signals(const std::string& command);

// True while process pid runs program: the file is mapped into its
// address space, as the program's own image (a native program), the
// emulated one (qemu-user, valgrind) or a Windows program under Wine's
// loader. A runner that starts the program in a process of its own (the
// `wine` wrapper where wine32 is installed starts a 64-bit program
// behind `start.exe /exec`) leaves the process it was started as without it.
bool runs_program(int pid, const std::filesystem::path& program);

// True while signal_number waits to be delivered to process pid (as it
// does to a stopped process), sent to the process or to one of its threads.
bool signal_pending(int pid, int signal_number);

// The process's name as the kernel keeps it (the first 15 bytes of the
// program's file name, or what the program set), for messages.
std::string process_name(int pid);

}  // namespace testing_support
