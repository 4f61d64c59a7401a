// The end of the program by a console event on Windows. The control
// handler runs on a thread of its own while the program goes on: the lock
// keeps a write or the close of the file to remove from running beside the
// removal, and once the handler holds it, it keeps it until the process
// has ended. A process started with Ctrl-C ignored is not given the event
// at all, so that policy holds by itself.

#include <cstring>

#include "platform/interrupt.h"
#include "platform/windows_system.h"

namespace {

struct Undo {
    SRWLOCK lock = SRWLOCK_INIT;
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
    AcquireSRWLockExclusive(&undo.lock);  // not released: the process ends with it held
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
    AcquireSRWLockExclusive(&undo.lock);
    if (!undo.terminal_armed) {
        undo.terminal = reinterpret_cast<HANDLE>(terminal);
        std::memcpy(&undo.terminal_mode, saved, size);
        undo.terminal_armed = true;
        arm();
    }
    ReleaseSRWLockExclusive(&undo.lock);
}

void terminal_restored() {
    AcquireSRWLockExclusive(&undo.lock);
    if (undo.terminal_armed) {
        undo.terminal_armed = false;
        disarm();
    }
    ReleaseSRWLockExclusive(&undo.lock);
}

void remove_on_end(const std::string& path, const FileIdentity& identity, const std::string& message,
                   std::intptr_t file) {
    keep_on_end();
    std::wstring wide_path = windows_system::wide(path);
    AcquireSRWLockExclusive(&undo.lock);
    undo.path = std::move(wide_path);
    undo.identity = identity;
    undo.message = message;
    undo.file = file == -1 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(file);
    undo.file_armed = true;
    arm();
    ReleaseSRWLockExclusive(&undo.lock);
}

void file_named(const std::string& path) {
    std::wstring wide_path = windows_system::wide(path);
    AcquireSRWLockExclusive(&undo.lock);
    if (undo.file_armed) undo.path = std::move(wide_path);
    ReleaseSRWLockExclusive(&undo.lock);
}

void keep_on_end() {
    AcquireSRWLockExclusive(&undo.lock);
    if (undo.file_armed) {
        undo.file_armed = false;
        undo.file = INVALID_HANDLE_VALUE;
        disarm();
    }
    ReleaseSRWLockExclusive(&undo.lock);
}

FileAccess::FileAccess() { AcquireSRWLockExclusive(&undo.lock); }
FileAccess::~FileAccess() { ReleaseSRWLockExclusive(&undo.lock); }
void file_closed(std::intptr_t file) {
    if (undo.file == reinterpret_cast<HANDLE>(file)) undo.file = INVALID_HANDLE_VALUE;
}

void set_error_line_open(bool open) { InterlockedExchange(&line_open, open ? 1 : 0); }
bool error_line_open() { return line_open != 0; }

}  // namespace interrupt
