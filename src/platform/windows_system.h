#pragma once

// What the terminal and the two files share on Windows: names held as
// UTF-8 passed on as UTF-16, the system's reason for a failure in its own
// words, the identity of an open file, writes to the standard streams,
// and the end of the program by a console event. Included by the Windows
// sources only.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_identity.h"

namespace windows_system {

// The handle that a file object keeps in its native slot.
inline HANDLE handle(std::intptr_t native) { return reinterpret_cast<HANDLE>(native); }

// ReadFile and WriteFile take a 32-bit count: a larger transfer is made in
// pieces of at most 1 GiB.
constexpr DWORD kMaxTransfer = DWORD{1} << 30;
inline DWORD transfer_size(std::size_t size) { return size > kMaxTransfer ? kMaxTransfer : static_cast<DWORD>(size); }

// UTF-8 as UTF-16, a byte that is no part of UTF-8 as U+FFFD: the names
// and the text of the program are UTF-8 (the console reads an answer in
// another code page into UTF-8). Empty when the text is too long for the
// API, or empty.
inline std::wstring wide(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > INT_MAX) return {};
    int size = static_cast<int>(bytes.size());
    int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, nullptr, 0);
    if (n == 0) return {};
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, out.data(), n);
    return out;
}

// UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD.
inline std::string utf8(std::wstring_view text) {
    if (text.empty() || text.size() > INT_MAX) return {};
    int size = static_cast<int>(text.size());
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (n == 0) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

// The longest name of one file or folder that the file systems of Windows
// hold (NTFS, FAT, exFAT, ReFS), in UTF-16 units, and the longest path.
constexpr std::size_t kMaxComponent = 255;
constexpr std::size_t kMaxPath = 32767;

// A name as CreateFileW takes it. False, with the reason in code, when the
// name cannot name a file at all: empty, or too long for any file system.
// The system itself reports a component that is too long in several ways,
// most often as a file not found; here it is told as it is.
inline bool file_name(const std::string& name, std::wstring& out, DWORD& code) {
    out = wide(name);
    if (out.empty()) {
        code = name.empty() ? ERROR_PATH_NOT_FOUND : ERROR_FILENAME_EXCED_RANGE;
        return false;
    }
    std::size_t component = 0;
    for (wchar_t c : out) {
        component = c == L'\\' || c == L'/' ? 0 : component + 1;
        if (component > kMaxComponent) break;
    }
    if (component > kMaxComponent || out.size() > kMaxPath) {
        code = ERROR_FILENAME_EXCED_RANGE;
        return false;
    }
    return true;
}

// The reason for a failure with this system error code, as every message
// gives it: the system's own text (FormatMessageW, in the user's
// language), so that it can be looked up, without the final period and
// line end that the message's own line does not want.
inline std::string reason(DWORD code) {
    wchar_t* text = nullptr;
    DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out = n > 0 ? utf8(std::wstring_view(text, n)) : std::string();
    if (text != nullptr) LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
    if (!out.empty() && out.back() == '.') out.pop_back();
    return out.empty() ? "Windows error " + std::to_string(code) : out;
}

// A folder named where a file is wanted. Windows says only "access
// denied"; the message says what it is.
inline constexpr const char* kFolderReason = "it is a folder";

// Why name did not open, given the code CreateFileW failed with.
inline std::string open_reason(DWORD code, const std::wstring& name) {
    if (code == ERROR_ACCESS_DENIED && !name.empty()) {
        DWORD attributes = GetFileAttributesW(name.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return kFolderReason;
    }
    return reason(code);
}

// The volume serial number and file index of an open file; not known for
// what has none, such as a console, a pipe or the null device.
inline FileIdentity identity_of(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info)) return {};
    return {info.dwVolumeSerialNumber, static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow,
            true};
}

// The identity of what name names now, a file or a folder; not known when
// it cannot be opened (nothing there, or a file marked for deletion).
inline FileIdentity identity_at(const std::wstring& name) {
    HANDLE file =
        CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    FileIdentity identity = identity_of(file);
    CloseHandle(file);
    return identity;
}

// Removes the file only if its name still names the file that was opened:
// the file is opened again by name, its identity compared, and that very
// file marked for deletion, which happens as it is closed.
inline bool remove_if_same(const std::wstring& name, const FileIdentity& identity) {
    HANDLE file =
        CreateFileW(name.c_str(), DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = TRUE;
    bool removed = identity_of(file).same_file(identity) &&
                   SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
    CloseHandle(file);
    return removed;
}

// Writes text to a standard stream: to a console as UTF-16, so that the
// text shows as written whatever the console's code page; to anything
// else (a pipe, a file) as the bytes given.
inline void write_standard(DWORD which, std::string_view text) {
    HANDLE stream = GetStdHandle(which);
    if (stream == nullptr || stream == INVALID_HANDLE_VALUE) return;
    DWORD mode;
    if (GetConsoleMode(stream, &mode)) {
        std::wstring wide_text = wide(text);
        std::wstring_view left = wide_text;
        while (!left.empty()) {
            DWORD n = 0;
            DWORD want = left.size() > 8192 ? 8192 : static_cast<DWORD>(left.size());
            if (want < left.size() && IS_HIGH_SURROGATE(left[want - 1])) --want;  // a pair stays whole
            if (!WriteConsoleW(stream, left.data(), want, &n, nullptr) || n == 0) return;
            left.remove_prefix(n);
        }
        return;
    }
    while (!text.empty()) {
        DWORD n = 0;
        DWORD want = transfer_size(text.size());
        // A stream that takes no output: nothing more can be said.
        if (!WriteFile(stream, text.data(), want, &n, nullptr) || n == 0) return;
        text.remove_prefix(n);
    }
}

// Ends the process at once, with the status the system gives a program
// ended by Ctrl-C (STATUS_CONTROL_C_EXIT), for whichever console event:
// nothing more runs, as when a signal ends a program on POSIX systems.
// Called by console control handlers that have done what must be done
// first; the system's own handler would give other statuses under some
// hosts (Wine ends with 0).
[[noreturn]] inline void end_by_console_event() {
    TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    ExitProcess(STATUS_CONTROL_C_EXIT);  // not reached
}

}  // namespace windows_system
