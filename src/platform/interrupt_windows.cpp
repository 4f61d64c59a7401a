// The end of the program by a console event on Windows. The control
// handler runs on a thread of its own while the program goes on: the lock
// keeps a write, the close of the file to remove, or a step that makes,
// names or places it (Held) from running beside the removal, and once the
// handler holds it, it keeps it until the process has ended. The program's
// own thread may take it again while it holds it (a record made in a Held
// step). A process started with Ctrl-C ignored is not given the event
// at all, so that policy holds by itself.

#include <cstring>

#include "platform/interrupt.h"
#include "platform/windows_system.h"

namespace {

// Taken by the handler, and by the program's thread, which may take it
// again while it holds it.
struct Lock {
    CRITICAL_SECTION section;
    Lock() { InitializeCriticalSection(&section); }
    void take() { EnterCriticalSection(&section); }
    void let_go() { LeaveCriticalSection(&section); }
};

struct Undo {
    Lock lock;
    bool terminal_armed = false;
    HANDLE terminal = INVALID_HANDLE_VALUE;
    DWORD terminal_mode = 0;

    bool file_armed = false;
    HANDLE file = INVALID_HANDLE_VALUE;  // the file to remove, while it is open
    std::wstring path;                   // empty: the file has no name, and goes with its handle
    FileIdentity identity;
    std::string message;

    int armed = 0;
};
Undo undo;
volatile LONG line_open = 0;

BOOL WINAPI undo_and_end(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT: break;
        default: return FALSE;
    }
    undo.lock.take();  // not released: the process ends with it held
    if (undo.terminal_armed) SetConsoleMode(undo.terminal, undo.terminal_mode);
    if (undo.file_armed) {
        if (undo.file != INVALID_HANDLE_VALUE) CloseHandle(undo.file);
        undo.file = INVALID_HANDLE_VALUE;
        if (undo.path.empty() || windows_system::remove_if_same(undo.path, undo.identity)) {
            // After a progress line, on a line of its own.
            windows_system::write_standard(STD_ERROR_HANDLE, (line_open != 0 ? "\n" : "") + undo.message);
        }
    }
    windows_system::end_by_console_event();
}

// Called with the lock held.
void arm() {
    if (undo.armed++ == 0) SetConsoleCtrlHandler(undo_and_end, TRUE);
}

void disarm() {
    if (undo.armed > 0 && --undo.armed == 0) SetConsoleCtrlHandler(undo_and_end, FALSE);
}

}  // namespace

namespace interrupt {

void ignore_write_signals() {}

void terminal_changed(Terminal terminal, const void* saved, std::size_t size) {
    if (size != sizeof(DWORD)) return;
    undo.lock.take();
    if (!undo.terminal_armed) {
        undo.terminal = reinterpret_cast<HANDLE>(terminal);
        std::memcpy(&undo.terminal_mode, saved, size);
        undo.terminal_armed = true;
        arm();
    }
    undo.lock.let_go();
}

void terminal_restored() {
    undo.lock.take();
    if (undo.terminal_armed) {
        undo.terminal_armed = false;
        disarm();
    }
    undo.lock.let_go();
}

void remove_on_end(std::intptr_t, const std::string& path, const FileIdentity& identity, const std::string& message,
                   std::intptr_t file) {
    keep_on_end();
    std::wstring wide_path = windows_system::wide(path);
    undo.lock.take();
    undo.path = std::move(wide_path);
    undo.identity = identity;
    undo.message = message;
    undo.file = file == -1 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(file);
    undo.file_armed = true;
    arm();
    undo.lock.let_go();
}

void file_named(const std::string& path) {
    std::wstring wide_path = windows_system::wide(path);
    undo.lock.take();
    if (undo.file_armed) undo.path = std::move(wide_path);
    undo.lock.let_go();
}

void keep_on_end() {
    undo.lock.take();
    if (undo.file_armed) {
        undo.file_armed = false;
        undo.file = INVALID_HANDLE_VALUE;
        disarm();
    }
    undo.lock.let_go();
}

void say_on_end(const std::string& message) { remove_on_end(-1, "", {}, message); }

FileAccess::FileAccess() { undo.lock.take(); }
FileAccess::~FileAccess() { undo.lock.let_go(); }
Held::Held() { undo.lock.take(); }
Held::~Held() { undo.lock.let_go(); }
void file_closed(std::intptr_t file) {
    if (undo.file == reinterpret_cast<HANDLE>(file)) undo.file = INVALID_HANDLE_VALUE;
}

void set_error_line_open(bool open) { InterlockedExchange(&line_open, open ? 1 : 0); }
bool error_line_open() { return line_open != 0; }

}  // namespace interrupt
