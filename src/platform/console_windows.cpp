// The console's system calls on Windows: the standard handles, lines from
// a console as UTF-8, and the key wait on a console.
//
// A pipe or a file is read and written as bytes, with no text translation.
// A console is written in UTF-16 and read with ReadConsoleW in its own
// line mode, with the console's line editing; the text typed arrives here
// as UTF-8, with the CR LF that ends each line (the CR is dropped by the
// shared code). Ctrl-Z at the start of a line ends the input, as Ctrl-D
// does on a POSIX terminal. Tab completes file and folder names.

#include <algorithm>
#include <string>
#include <vector>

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
constexpr wchar_t kQuote = L'"';

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/' || c == L':'; }

// Tab completion of the name typed so far, as cmd.exe completes: the
// first entry of its folder whose name begins with the last part typed,
// then the next on each further Tab, in the order of the names as dir
// shows them on NTFS (ignoring case). The whole answer is one name, so a
// completed one is put in as it is, with nothing quoted; quotes typed
// before it are dropped, as a Windows name holds none. A folder gets its
// backslash, so that completion can go on into it.
class NameCompletion {
public:
    // What the line becomes when Tab is pressed after typed. A folder that
    // was the only match is completed into on the next Tab.
    std::wstring next(const std::wstring& typed) {
        bool into_folder = matches_.size() == 1 && !shown_.empty() && is_separator(shown_.back());
        if (matches_.empty() || typed != shown_ || into_folder) {
            find(typed);
            next_ = 0;
        }
        if (matches_.empty()) return typed;
        shown_ = matches_[next_];
        next_ = (next_ + 1) % matches_.size();
        return shown_;
    }

private:
    void find(const std::wstring& typed) {
        matches_.clear();
        std::wstring text;
        for (wchar_t c : typed) {
            if (c != kQuote) text += c;
        }
        std::size_t part_start = text.size();
        while (part_start > 0 && !is_separator(text[part_start - 1])) --part_start;
        std::wstring folder = text.substr(0, part_start);
        std::wstring part = text.substr(part_start);
        WIN32_FIND_DATAW entry;
        HANDLE search = FindFirstFileW((folder + part + L"*").c_str(), &entry);
        if (search == INVALID_HANDLE_VALUE) return;
        do {
            std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            // The pattern also matches a name by its short 8.3 form: only the name itself counts.
            if (name.size() < part.size() ||
                CompareStringOrdinal(name.c_str(), static_cast<int>(part.size()), part.c_str(),
                                     static_cast<int>(part.size()), TRUE) != CSTR_EQUAL) {
                continue;
            }
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) name += L'\\';
            matches_.push_back(folder + name);
        } while (FindNextFileW(search, &entry));
        FindClose(search);
        std::sort(matches_.begin(), matches_.end(), [](const std::wstring& a, const std::wstring& b) {
            return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                        TRUE) == CSTR_LESS_THAN;
        });
    }

    std::vector<std::wstring> matches_;
    std::size_t next_ = 0;
    std::wstring shown_;  // the line as the last Tab left it
};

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
// has it) and completes the name before the cursor; what follows the
// cursor is dropped, as cmd.exe drops it, and the read goes on with the
// completed line as typed so far.
BOOL read_console_line(HANDLE console, wchar_t* chunk, DWORD capacity, DWORD& got) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    bool completes = (GetConsoleMode(console, &mode) && (mode & ENABLE_ECHO_INPUT) && GetConsoleMode(out, &mode));
    if (!completes) return ReadConsoleW(console, chunk, capacity, &got, nullptr);
    NameCompletion completion;
    DWORD initial = 0;
    for (;;) {
        CONSOLE_READCONSOLE_CONTROL control = {sizeof control, initial, 1UL << kTab, 0};
        BOOL ok = ReadConsoleW(console, chunk, capacity, &got, &control);
        std::wstring_view text(chunk, ok ? got : 0);
        std::size_t tab = text.find(kTab);
        // A line ended by Enter holds its CR LF; one that Tab woke, the Tab where the cursor was.
        if (!ok || tab == std::wstring_view::npos || text.ends_with(L"\r\n")) return ok;
        std::wstring line = completion.next(std::wstring(text.substr(0, tab)));
        if (line.size() >= capacity) line = text.substr(0, tab);
        show_in_place(out, tab, text.size() - 1, line);
        line.copy(chunk, line.size());
        initial = static_cast<DWORD>(line.size());
    }
}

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
        DWORD capacity = static_cast<DWORD>(std::size(chunk)) - start;
        // A line is completed only from its start.
        BOOL ok = at_line_start && start == 0 ? read_console_line(console, chunk, capacity, got)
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

bool Console::is_terminal(int stream) {
    DWORD mode;
    return GetConsoleMode(std_handle(stream), &mode) != 0;
}

// The system opens a console for a console program started from Explorer
// and closes it when the program ends; then the program is the console's
// only process. Started from cmd.exe, PowerShell or Windows Terminal, the
// shell shares it.
bool Console::window_is_own() {
    DWORD processes[2];
    return GetConsoleProcessList(processes, static_cast<DWORD>(std::size(processes))) == 1;
}

int Console::terminal_columns(int stream) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(std_handle(stream), &info)) return 0;
    return info.dwSize.X;  // the buffer's width, where its lines wrap
}

FileIdentity Console::stream_identity(int stream) { return windows_system::identity_of(std_handle(stream)); }

// CR, the text, then blanks from the cursor to the end of its row of the
// screen buffer, through the console's own call (it leaves the cursor).
void Console::rewrite_row_native(int stream, std::string_view text) {
    std::string row = "\r";
    row.append(text);
    write_native(stream, row);
    HANDLE out = std_handle(stream);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out, &info)) return;
    DWORD cells = static_cast<DWORD>(info.dwSize.X - info.dwCursorPosition.X);
    DWORD written = 0;
    FillConsoleOutputCharacterW(out, L' ', cells, info.dwCursorPosition, &written);
}

void Console::write_native(int stream, std::string_view text) {
    windows_system::write_standard(standard_id(stream), text);
}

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
