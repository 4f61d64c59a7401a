// The console's system calls on Windows: the standard handles, lines from
// a console as UTF-8, and the key wait on a console.
//
// A pipe or a file is read and written as bytes, with no text translation.
// A console is written in UTF-16 and read with ReadConsoleW in its own
// line mode, with the console's line editing; the text typed arrives here
// as UTF-8, with the CR LF that ends each line (the CR is dropped by the
// shared code). Ctrl-Z at the start of a line ends the input, as Ctrl-D
// does on a POSIX terminal.

#include "platform/console.h"
#include "platform/interrupt.h"
#include "platform/windows_system.h"

namespace {

DWORD standard_id(int stream) {
    return stream == 0 ? STD_INPUT_HANDLE : stream == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
}

HANDLE std_handle(int stream) { return GetStdHandle(standard_id(stream)); }

bool usable(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

// Keys that, pressed alone, do not count as the key a wait is for.
bool is_modifier(WORD key) {
    switch (key) {
        case VK_SHIFT: case VK_LSHIFT: case VK_RSHIFT:
        case VK_CONTROL: case VK_LCONTROL: case VK_RCONTROL:
        case VK_MENU: case VK_LMENU: case VK_RMENU:
        case VK_LWIN: case VK_RWIN:
        case VK_CAPITAL: case VK_NUMLOCK: case VK_SCROLL:
            return true;
        default:
            return false;
    }
}

// Console input read and converted but not yet handed out.
std::string console_text;
wchar_t held_surrogate = 0;  // the first half of a pair whose second half is still to be read
bool at_line_start = true;

// Up to size bytes of what was typed at the console, as UTF-8; 0 at the
// end of input, -1 when the console can no longer be read.
std::ptrdiff_t read_console(HANDLE console, char* buffer, std::size_t size) {
    while (console_text.empty()) {
        wchar_t chunk[1024];
        DWORD start = 0;
        if (held_surrogate != 0) {
            chunk[start++] = held_surrogate;
            held_surrogate = 0;
        }
        DWORD got = 0;
        SetLastError(ERROR_SUCCESS);
        BOOL ok = ReadConsoleW(console, chunk + start, static_cast<DWORD>(std::size(chunk)) - start, &got, nullptr);
        if (!ok || got == 0) {
            // Ctrl-C while a line is typed: its handler ends the program.
            if (GetLastError() == ERROR_OPERATION_ABORTED) {
                at_line_start = true;
                continue;
            }
            return ok ? 0 : -1;
        }
        if (at_line_start && start == 0 && chunk[0] == 0x1A) return 0;  // Ctrl-Z
        got += start;
        if (IS_HIGH_SURROGATE(chunk[got - 1])) held_surrogate = chunk[--got];
        at_line_start = chunk[got - 1] == L'\n';
        console_text = windows_system::utf8(std::wstring_view(chunk, got));
    }
    std::size_t n = console_text.size() < size ? console_text.size() : size;
    console_text.copy(buffer, n);
    console_text.erase(0, n);
    return static_cast<std::ptrdiff_t>(n);
}

}  // namespace

bool Console::is_terminal(int stream) {
    DWORD mode;
    return GetConsoleMode(std_handle(stream), &mode) != 0;
}

int Console::terminal_columns(int stream) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(std_handle(stream), &info)) return 0;
    return info.dwSize.X;  // the buffer's width, where its lines wrap
}

// Up by rows, to the start of the line, and blanks from there to the end
// of the screen buffer, through the console's own calls.
void Console::rewind_native(int stream, int rows) {
    HANDLE out = std_handle(stream);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out, &info)) return;
    COORD start = {0, static_cast<SHORT>(info.dwCursorPosition.Y > rows ? info.dwCursorPosition.Y - rows : 0)};
    DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y - start.Y);
    DWORD written = 0;
    FillConsoleOutputCharacterW(out, L' ', cells, start, &written);
    SetConsoleCursorPosition(out, start);
}

void Console::write_native(int stream, std::string_view text) { windows_system::write_standard(standard_id(stream), text); }

std::ptrdiff_t Console::read_native(int stream, char* buffer, std::size_t size) {
    HANDLE in = std_handle(stream);
    if (!usable(in)) return 0;
    DWORD mode;
    if (GetConsoleMode(in, &mode)) return read_console(in, buffer, size);
    DWORD want = windows_system::transfer_size(size);
    DWORD got = 0;
    if (ReadFile(in, buffer, want, &got, nullptr)) return got;
    DWORD code = GetLastError();
    // The end of a file, or of a pipe whose writer has gone.
    return code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF ? 0 : -1;
}

// One key from the console, with line mode and echo off. Ctrl-C and
// Ctrl-Break stay signals; the program's end puts the mode back first
// (platform/interrupt.h). The
// prompt is shown once echo is off, so a key pressed as soon as it shows
// is never echoed. The release of a key, and a modifier pressed alone,
// are not a key press.
void Console::wait_terminal_key() {
    HANDLE in = std_handle(in_);
    DWORD mode;
    if (!GetConsoleMode(in, &mode)) {
        flush();
        return;
    }
    interrupt::terminal_changed(reinterpret_cast<interrupt::Terminal>(in), &mode, sizeof mode);
    SetConsoleMode(in, mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
    flush();

    for (;;) {
        INPUT_RECORD record;
        DWORD n = 0;
        if (!ReadConsoleInputW(in, &record, 1, &n)) break;  // a console that can no longer be read
        if (n == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
            !is_modifier(record.Event.KeyEvent.wVirtualKeyCode)) {
            break;
        }
    }

    SetConsoleMode(in, mode);
    interrupt::terminal_restored();
}

// No line editor of our own: the console's line mode edits the line.
int Console::edit_line(std::string&) { return -1; }
