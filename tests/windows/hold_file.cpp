// hold-file FILE SHARE RELEASE: opens FILE for reading as a viewer opens
// the file it shows, letting others share it only as SHARE says (r: read,
// w: write, d: delete; "-": not at all), writes "held" on standard output,
// and keeps it open until a file named RELEASE exists. A Windows tool of
// the tests: another program that holds the output open.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        std::fputs("usage: hold-file FILE SHARE RELEASE\n", stderr);
        return 2;
    }
    DWORD share = 0;
    for (const wchar_t* c = argv[2]; *c != L'\0'; ++c) {
        if (*c == L'r') share |= FILE_SHARE_READ;
        if (*c == L'w') share |= FILE_SHARE_WRITE;
        if (*c == L'd') share |= FILE_SHARE_DELETE;
    }
    HANDLE file = CreateFileW(argv[1], GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "hold-file: cannot open the file (error %lu)\n", GetLastError());
        return 1;
    }
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    while (GetFileAttributesW(argv[3]) == INVALID_FILE_ATTRIBUTES) Sleep(10);
    CloseHandle(file);
    return 0;
}
