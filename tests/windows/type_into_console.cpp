// type-into-console PROGRAM HEX: types one character, given by its code in
// hexadecimal, into the console of the running Windows program PROGRAM
// (its file name, such as brunavel.exe), as a key press and release. It
// attaches to that console for the moment it takes, and leaves it before
// it ends. For what a terminal cannot send into a Wine console: Wine's
// console reads 0x1A (Ctrl-Z) from a terminal as the end of an escape
// sequence, and drops it.
//
// type-into-console PROGRAM --waits-for-a-key: exits 0 when PROGRAM's
// console reads keys one by one without echo (line input and echo off),
// as a key wait sets it, and 1 when it reads lines, or PROGRAM is gone:
// the evidence that the program waits for a key, where the screen alone
// shows nothing until a key comes.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>
#include <vector>

namespace {

// The processes of that name. Other tests may run the same program at the
// same time, on pipes: only the one with a console can be attached to.
std::vector<DWORD> processes_named(const wchar_t* name) {
    std::vector<DWORD> found;
    HANDLE processes = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (processes == INVALID_HANDLE_VALUE) return found;
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(processes, &entry); more; more = Process32NextW(processes, &entry)) {
        if (_wcsicmp(entry.szExeFile, name) == 0) found.push_back(entry.th32ProcessID);
    }
    CloseHandle(processes);
    return found;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fputs("usage: type-into-console PROGRAM HEX | --waits-for-a-key\n", stderr);
        return 2;
    }
    bool only_look = std::wcscmp(argv[2], L"--waits-for-a-key") == 0;
    std::vector<DWORD> programs = processes_named(argv[1]);
    if (programs.empty()) {
        std::fputs("type-into-console: no such program is running\n", stderr);
        return 1;
    }
    FreeConsole();
    bool attached = false;
    for (DWORD program : programs) {
        if ((attached = AttachConsole(program) != 0)) break;
    }
    if (!attached) {
        std::fprintf(stderr, "type-into-console: cannot attach to its console (%lu)\n", GetLastError());
        return 1;
    }
    HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    if (only_look) {
        DWORD mode = 0;
        bool key_by_key = GetConsoleMode(input, &mode) && (mode & (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT)) == 0;
        if (!key_by_key) std::fprintf(stderr, "type-into-console: its console's input mode is 0x%lx\n", mode);
        CloseHandle(input);
        FreeConsole();
        return key_by_key ? 0 : 1;
    }
    INPUT_RECORD key[2] = {};
    for (int i = 0; i < 2; ++i) {
        key[i].EventType = KEY_EVENT;
        key[i].Event.KeyEvent.bKeyDown = i == 0;
        key[i].Event.KeyEvent.wRepeatCount = 1;
        key[i].Event.KeyEvent.uChar.UnicodeChar = static_cast<wchar_t>(std::wcstoul(argv[2], nullptr, 16));
    }
    DWORD written = 0;
    BOOL typed = WriteConsoleInputW(input, key, 2, &written);
    CloseHandle(input);
    FreeConsole();
    return typed && written == 2 ? 0 : 1;
}
