#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_identity.h"

// How the program ends when it is asked to stop: by any signal whose
// default ends a process (SIGINT, SIGHUP, SIGTERM, SIGQUIT, SIGUSR1,
// SIGALRM, SIGXCPU and the others, but for the faults of the program
// itself) on POSIX systems, by Ctrl-C, Ctrl-Break, the console closing, a
// logoff or a shutdown on Windows. It ends at once, with the signal's own
// status, after undoing what would otherwise be left behind: the terminal
// settings a key wait changed are put back, and a file being written that
// is not complete is removed, with a message. Only a signal found at its
// default action is taken over: one the program was started to ignore
// (nohup) stays ignored at every point of the run, and one that its host
// handles (a fuzzer's timer) keeps its handler.
//
// One half for each platform: interrupt_posix.cpp, interrupt_windows.cpp.
namespace interrupt {

// For the whole run, from the start of main: a write to a pipe whose reader
// has gone, or past the file size limit (ulimit -f), fails and is
// reported, instead of ending the program unseen (POSIX; Windows has no
// such signals).
void ignore_write_signals();

// The native terminal: a file descriptor, or a console input HANDLE.
using Terminal = std::intptr_t;

// Between these two, the terminal's settings are changed; saved is what
// to put back (a struct termios, or the console mode as a DWORD).
void terminal_changed(Terminal terminal, const void* saved, std::size_t size);
void terminal_restored();

// Between these two, the file named path in folder, with this identity,
// is not yet complete: it is removed, and message written on standard
// error, if the program is ended meanwhile and the name still names that
// very file. folder is a descriptor of the folder on POSIX (-1: the
// current one), unused on Windows, where path is whole. An empty path:
// the file has no name yet, and goes with the process (or with its
// handle); the message is written all the same. file is its open handle
// (Windows, closed first), or -1.
void remove_on_end(std::intptr_t folder, const std::string& path, const FileIdentity& identity,
                   const std::string& message, std::intptr_t file = -1);
// The file to remove has got the name path (in the same folder).
void file_named(const std::string& path);
// Nothing to remove: an end writes message alone (a file written in
// place; one already put in place).
void say_on_end(const std::string& message);
void keep_on_end();

// While one is held, an end of the program waits for it to be let go, so
// that it finds a step that makes, names or puts a file in place done and
// recorded, or not begun: what its message says is what is on the disk.
// POSIX blocks the ending signals; on Windows the end's thread waits.
class Held {
public:
    Held();
    ~Held();
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
};

// Around each write to and the close of the file to remove: on Windows the
// end runs on a thread of its own, and never beside one of them; once it
// has begun, they wait until the process is gone. Nothing on POSIX, where
// the handler runs in place of the program.
class FileAccess {
public:
    FileAccess();
    ~FileAccess();
    FileAccess(const FileAccess&) = delete;
    FileAccess& operator=(const FileAccess&) = delete;
};

// Under FileAccess, right after a file was closed: if it was the file to
// remove, its handle is no longer one to close; the file is still removed
// by its path.
void file_closed(std::intptr_t file);

// Set while a line of our own (progress) stands unfinished on standard
// error, so that the message of an end starts on a line of its own.
void set_error_line_open(bool open);
bool error_line_open();

}  // namespace interrupt
