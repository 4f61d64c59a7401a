// system-message CODE: prints the system's message for the Windows error
// CODE (decimal), in UTF-8, as FormatMessageW gives it in the user's
// language, line end included; nothing, and status 1, when it has none.
// What the tests expect brunavel.exe to give as the reason for a failure.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fputs("usage: system-message CODE\n", stderr);
        return 2;
    }
    DWORD code = std::wcstoul(argv[1], nullptr, 10);
    wchar_t* text = nullptr;
    DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (n == 0) return 1;
    int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), bytes.data(), size, nullptr, nullptr);
    LocalFree(text);
    DWORD written = 0;  // the bytes as they are: no text translation of the line end
    return WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                     nullptr) &&
                   written == bytes.size()
               ? 0
               : 1;
}
