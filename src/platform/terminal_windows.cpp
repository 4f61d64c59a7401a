// The standard streams' system calls on Windows: the standard handles,
// lines from a console as UTF-8, the key wait on a console, and the code
// pages of text that is not UTF-8.
//
// A pipe or a file is read and written as bytes, with no text translation.
// A console is written in UTF-16 and read with ReadConsoleW in its own
// line mode, with the console's line editing; the text typed arrives here
// as UTF-8, with the CR LF that ends each line (the CR is dropped by the
// console's reading of lines). Ctrl-Z at the start of a line ends the
// input, as Ctrl-D does on a POSIX terminal. Tab completes the name typed,
// as the console's rule says.

#include <string>
#include <vector>

#include "platform/interrupt.h"
#include "platform/terminal.h"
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
        case VK_SHIFT:
        case VK_LSHIFT:
        case VK_RSHIFT:
        case VK_CONTROL:
        case VK_LCONTROL:
        case VK_RCONTROL:
        case VK_MENU:
        case VK_LMENU:
        case VK_RMENU:
        case VK_LWIN:
        case VK_RWIN:
        case VK_CAPITAL:
        case VK_NUMLOCK:
        case VK_SCROLL: return true;
        default: return false;
    }
}

// Console input read and converted but not yet handed out.
std::string console_text;
wchar_t held_surrogate = 0;  // the first half of a pair whose second half is still to be read
bool at_line_start = true;

constexpr wchar_t kTab = L'\t';

// Puts line on the screen in place of the shown characters that end at
// the cursor (and those after it, up to shown in all): the line starts
// where they started, what is left of them is blanked, and the cursor
// ends after the line. An answer is the last text on the screen, so one
// row more is blanked too, in case the console handed back fewer of the
// characters after the cursor than it shows.
void show_in_place(HANDLE out, std::size_t before_cursor, std::size_t shown, const std::wstring& line) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out, &info) || info.dwSize.X <= 0) return;
    long width = info.dwSize.X;
    long cell =
        static_cast<long>(info.dwCursorPosition.Y) * width + info.dwCursorPosition.X - static_cast<long>(before_cursor);
    if (cell < 0) cell = 0;
    COORD start = {static_cast<SHORT>(cell % width), static_cast<SHORT>(cell / width)};
    SetConsoleCursorPosition(out, start);
    DWORD written = 0;
    if (!line.empty()) WriteConsoleW(out, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    std::size_t left_over = (shown > line.size() ? shown - line.size() : 0) + static_cast<std::size_t>(width);
    if (GetConsoleScreenBufferInfo(out, &info)) {
        FillConsoleOutputCharacterW(out, L' ', static_cast<DWORD>(left_over), info.dwCursorPosition, &written);
    }
}

// One read of a line from the console into chunk. Where the console shows
// what is typed on a console of its own, Tab wakes the read (as cmd.exe
// has it) and complete gives what the line before the cursor becomes;
// what follows the cursor is dropped, as cmd.exe drops it, and the read
// goes on with the completed line as typed so far.
BOOL read_console_line(HANDLE console, wchar_t* chunk, DWORD capacity, DWORD& got,
                       const terminal::Completion& complete) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    bool completes = (GetConsoleMode(console, &mode) && (mode & ENABLE_ECHO_INPUT) && GetConsoleMode(out, &mode));
    if (!completes) return ReadConsoleW(console, chunk, capacity, &got, nullptr);
    DWORD initial = 0;
    for (;;) {
        CONSOLE_READCONSOLE_CONTROL control = {sizeof control, initial, 1UL << kTab, 0};
        BOOL ok = ReadConsoleW(console, chunk, capacity, &got, &control);
        std::wstring_view text(chunk, ok ? got : 0);
        std::size_t tab = text.find(kTab);
        // A line ended by Enter holds its CR LF; one that Tab woke, the Tab where the cursor was.
        if (!ok || tab == std::wstring_view::npos || text.ends_with(L"\r\n")) return ok;
        std::wstring line = windows_system::wide(complete(windows_system::utf8(text.substr(0, tab))));
        if (line.size() >= capacity) line = text.substr(0, tab);
        show_in_place(out, tab, text.size() - 1, line);
        line.copy(chunk, line.size());
        initial = static_cast<DWORD>(line.size());
    }
}

// Up to size bytes of what was typed at the console, as UTF-8; 0 at the
// end of input, -1 when the console can no longer be read.
std::ptrdiff_t read_console(HANDLE console, char* buffer, std::size_t size, const terminal::Completion& complete) {
    while (console_text.empty()) {
        wchar_t chunk[1024];
        DWORD start = 0;
        if (held_surrogate != 0) {
            chunk[start++] = held_surrogate;
            held_surrogate = 0;
        }
        DWORD got = 0;
        SetLastError(ERROR_SUCCESS);
        DWORD capacity = static_cast<DWORD>(std::size(chunk)) - start;
        // A line is completed only from its start.
        BOOL ok = at_line_start && start == 0 ? read_console_line(console, chunk, capacity, got, complete)
                                              : ReadConsoleW(console, chunk + start, capacity, &got, nullptr);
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

bool terminal::is_terminal(int stream) {
    DWORD mode;
    return GetConsoleMode(std_handle(stream), &mode) != 0;
}

// The system opens a console for a console program started from Explorer
// and closes it when the program ends; then the program is the console's
// only process. Started from cmd.exe, PowerShell or Windows Terminal, the
// shell shares it.
bool terminal::window_is_own() {
    DWORD processes[2];
    return GetConsoleProcessList(processes, static_cast<DWORD>(std::size(processes))) == 1;
}

int terminal::columns(int stream) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(std_handle(stream), &info)) return 0;
    return info.dwSize.X;  // the buffer's width, where its lines wrap
}

FileIdentity terminal::identity(int stream) { return windows_system::identity_of(std_handle(stream)); }

// CR, the text, then blanks from the cursor to the end of its row of the
// screen buffer, through the console's own call (it leaves the cursor).
void terminal::rewrite_row(int stream, std::string_view text) {
    std::string row = "\r";
    row.append(text);
    write(stream, row);
    HANDLE out = std_handle(stream);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out, &info)) return;
    DWORD cells = static_cast<DWORD>(info.dwSize.X - info.dwCursorPosition.X);
    DWORD written = 0;
    FillConsoleOutputCharacterW(out, L' ', cells, info.dwCursorPosition, &written);
}

void terminal::write(int stream, std::string_view text) { windows_system::write_standard(standard_id(stream), text); }

std::ptrdiff_t terminal::read(int stream, char* buffer, std::size_t size, const Completion& complete) {
    HANDLE in = std_handle(stream);
    if (!usable(in)) return 0;
    DWORD mode;
    if (GetConsoleMode(in, &mode)) return read_console(in, buffer, size, complete);
    DWORD want = windows_system::transfer_size(size);
    DWORD got = 0;
    if (ReadFile(in, buffer, want, &got, nullptr)) return got;
    DWORD code = GetLastError();
    // The end of a file, or of a pipe whose writer has gone.
    return code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF ? 0 : -1;
}

// One key from the console, with line mode and echo off; Ctrl-C and
// Ctrl-Break stay signals. A console key press is one input record: the
// release of a key, and a modifier pressed alone, are not a key press.
void terminal::wait_key(int stream, const std::function<void()>& shown, const WholeKey&) {
    HANDLE in = std_handle(stream);
    DWORD mode;
    if (!GetConsoleMode(in, &mode)) {
        shown();
        return;
    }
    interrupt::terminal_changed(reinterpret_cast<interrupt::Terminal>(in), &mode, sizeof mode);
    SetConsoleMode(in, mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
    shown();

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

// What cmd.exe's echo and other console programs write into an answer
// file is in the console's input code page (437 or 850 where the ANSI one
// is 1252); Notepad's "ANSI" is the ANSI code page. A program without a
// console reads the ANSI code page first, in which programs without one
// write (cmd.exe itself, under Wine), and then the OEM one, a new
// console's.
std::vector<std::string> terminal::narrow_readings(std::string_view bytes) {
    std::vector<std::string> readings;
    if (bytes.empty() || bytes.size() > INT_MAX) return readings;
    UINT console = GetConsoleCP();  // 0 without a console
    const UINT code_pages[] = {console != 0 ? console : GetACP(), console != 0 ? GetACP() : GetOEMCP()};
    for (std::size_t i = 0; i < std::size(code_pages); ++i) {
        if (i > 0 && code_pages[i] == code_pages[0]) continue;
        int size = static_cast<int>(bytes.size());
        int n = MultiByteToWideChar(code_pages[i], 0, bytes.data(), size, nullptr, 0);
        if (n == 0) continue;
        std::wstring wide(static_cast<std::size_t>(n), L'\0');
        MultiByteToWideChar(code_pages[i], 0, bytes.data(), size, wide.data(), n);
        readings.push_back(windows_system::utf8(wide));
    }
    return readings;
}
