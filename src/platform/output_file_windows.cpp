// The output file's system calls on Windows, and the removal of an
// incomplete output when Ctrl-C, Ctrl-Break or the console closing ends
// the program. The file is written as bytes, through the file handle, with
// no text translation: its CR LF record ends pass as they are.

#include "output/output_file.h"
#include "platform/console.h"
#include "platform/windows_system.h"

namespace {

using windows_system::handle;

// What the console control handler needs. The handler runs on a thread of
// its own while the program goes on writing: the lock keeps a write or the
// close from running beside the removal, and once the handler holds it,
// it keeps it until the process has ended.
struct InterruptRemoval {
    SRWLOCK lock = SRWLOCK_INIT;
    bool armed = false;
    HANDLE file = INVALID_HANDLE_VALUE;  // the output, until it is closed
    std::wstring name;
    FileIdentity identity;
    std::string message;
};
InterruptRemoval removal;

// Removes the file only if its name still names the file that was opened:
// the file is opened again by name, its identity compared, and that very
// file marked for deletion, which happens as it is closed.
bool remove_if_same(const std::wstring& name, const FileIdentity& identity) {
    HANDLE file = CreateFileW(name.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = TRUE;
    bool removed = windows_system::identity_of(file).same_file(identity) &&
                   SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
    CloseHandle(file);
    return removed;
}

BOOL WINAPI remove_output_and_end(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            break;
        default:
            return FALSE;
    }
    AcquireSRWLockExclusive(&removal.lock);  // not released: the process ends with it held
    if (removal.armed && removal.file != INVALID_HANDLE_VALUE) {
        CloseHandle(removal.file);
        removal.file = INVALID_HANDLE_VALUE;
        if (remove_if_same(removal.name, removal.identity)) {
            // After a progress line, on a line of its own.
            windows_system::write_standard(STD_ERROR_HANDLE,
                                           (Console::error_line_open ? "\n" : "") + removal.message);
        }
    }
    windows_system::end_by_console_event();
}

}  // namespace

OutputFile::Opened OutputFile::open_native(const std::string& name, const FileIdentity& not_this) {
    std::wstring wide_name;
    DWORD code = 0;
    if (!windows_system::file_name(name, wide_name, code)) {
        open_error_ = windows_system::reason(code);
        return Opened::no;
    }
    // Opened, or created, without being emptied: it must first be known
    // not to be the input.
    HANDLE file = CreateFileW(wide_name.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        open_error_ = windows_system::open_reason(GetLastError(), wide_name);
        return Opened::no;
    }
    identity_ = windows_system::identity_of(file);
    if (identity_.same_file(not_this)) {
        CloseHandle(file);
        return Opened::is_input;
    }
    // A file on disk; not a console, a pipe or a device such as NUL.
    regular_ = GetFileType(file) == FILE_TYPE_DISK;
    // Emptied only when it holds something, as on POSIX systems: a file
    // cut to nothing is flushed on close by some file systems.
    LARGE_INTEGER size = {};
    if (regular_ && (!GetFileSizeEx(file, &size) || size.QuadPart != 0) && !SetEndOfFile(file)) {
        open_error_ = windows_system::reason(GetLastError());
        CloseHandle(file);
        regular_ = false;
        return Opened::no;
    }
    native_ = reinterpret_cast<Native>(file);
    return Opened::yes;
}

std::ptrdiff_t OutputFile::write_native(const char* bytes, std::size_t size) {
    DWORD want = windows_system::transfer_size(size);
    DWORD written = 0;
    AcquireSRWLockExclusive(&removal.lock);
    BOOL ok = WriteFile(handle(native_), bytes, want, &written, nullptr);
    DWORD code = ok ? 0 : GetLastError();
    ReleaseSRWLockExclusive(&removal.lock);
    if (ok && written > 0) return written;
    // Nothing written, and no reason given: an I/O error, as on POSIX systems.
    write_error_ = windows_system::reason(ok ? ERROR_WRITE_FAULT : code);
    return -1;
}

bool OutputFile::close_native() {
    AcquireSRWLockExclusive(&removal.lock);
    BOOL closed = CloseHandle(handle(native_));
    DWORD code = closed ? 0 : GetLastError();
    if (removal.file == handle(native_)) removal.file = INVALID_HANDLE_VALUE;  // closed in full: never removed
    ReleaseSRWLockExclusive(&removal.lock);
    if (closed) return true;
    if (!write_failed()) write_error_ = windows_system::reason(code);
    return false;
}

bool OutputFile::remove_native() { return remove_if_same(windows_system::wide(name_), identity_); }

void OutputFile::arm_interrupt_removal() {
    AcquireSRWLockExclusive(&removal.lock);
    removal.name = windows_system::wide(name_);
    removal.identity = identity_;
    removal.message = "brunavel: interrupted; removed the incomplete output file '" + name_ + "'\n";
    removal.file = handle(native_);
    removal.armed = true;
    ReleaseSRWLockExclusive(&removal.lock);
    SetConsoleCtrlHandler(remove_output_and_end, TRUE);
}

void OutputFile::disarm_interrupt_removal() {
    AcquireSRWLockExclusive(&removal.lock);
    bool was_armed = removal.armed;
    removal.armed = false;
    removal.file = INVALID_HANDLE_VALUE;
    ReleaseSRWLockExclusive(&removal.lock);
    if (was_armed) SetConsoleCtrlHandler(remove_output_and_end, FALSE);
}
