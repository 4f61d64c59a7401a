// The output file's system calls on Windows. A file on disk is written
// under a name of its own beside the file it replaces, and moved into its
// place in one step (MoveFileExW, replacing) once it is whole. The file is
// written as bytes, through the file handle, with no text translation: its
// CR LF record ends pass as they are.

#include "output/output_file.h"
#include "platform/interrupt.h"
#include "platform/windows_system.h"

namespace {

using windows_system::handle;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The folder part of a name, with its separator, or empty for a bare name.
std::wstring folder_of(const std::wstring& path) {
    std::size_t slash = path.find_last_of(L"\\/:");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// A new file of a name of its own in folder, or INVALID_HANDLE_VALUE with the
// system's code.
HANDLE create_staged(const std::wstring& folder, std::wstring& path, DWORD& code) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = folder + L".brunavel-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter) +
               L"-" + std::to_wstring(GetTickCount());
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES | DELETE, kShareAll, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) return file;
        code = GetLastError();
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) break;
    }
    return INVALID_HANDLE_VALUE;
}

}  // namespace

OutputFile::Opened OutputFile::open_native(const std::string& name, const FileIdentity& not_this) {
    std::wstring wide_name;
    DWORD code = 0;
    if (!windows_system::file_name(name, wide_name, code)) {
        open_error_ = windows_system::reason(code);
        return Opened::no;
    }
    // Opened as a plain open for writing would be, without being emptied:
    // what it refuses is refused, and it must first be known not to be
    // the input.
    HANDLE file = CreateFileW(wide_name.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        open_error_ = windows_system::open_reason(GetLastError(), wide_name);
        return Opened::no;
    }
    bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    if (windows_system::identity_of(file).same_file(not_this)) {
        CloseHandle(file);
        return Opened::is_input;
    }
    // A console, a pipe or a device such as NUL: written as it is, never replaced.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        native_ = reinterpret_cast<Native>(file);
        return Opened::yes;
    }
    // A link is followed: the file it leads to is the one replaced.
    std::wstring target = wide_name;
    if (existed) {
        std::wstring final_path(windows_system::kMaxPath, L'\0');
        DWORD n = GetFinalPathNameByHandleW(file, final_path.data(), static_cast<DWORD>(final_path.size()),
                                            FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n > 0 && n < final_path.size()) target = final_path.substr(0, n);
    }
    CloseHandle(file);
    if (!existed) DeleteFileW(wide_name.c_str());  // made only by this open: the staged file takes its place

    std::wstring staged;
    HANDLE made = create_staged(folder_of(target), staged, code);
    if (made == INVALID_HANDLE_VALUE) {
        open_error_ = windows_system::reason(code);
        return Opened::no;
    }
    staged_ = true;
    replaces_existing_ = existed;
    staged_path_ = windows_system::utf8(staged);
    target_path_ = windows_system::utf8(target);
    identity_ = windows_system::identity_of(made);
    native_ = reinterpret_cast<Native>(made);
    return Opened::yes;
}

std::ptrdiff_t OutputFile::write_native(const char* bytes, std::size_t size) {
    DWORD want = windows_system::transfer_size(size);
    DWORD written = 0;
    BOOL ok = FALSE;
    DWORD code = 0;
    {
        interrupt::FileAccess access;
        ok = WriteFile(handle(native_), bytes, want, &written, nullptr);
        code = ok ? 0 : GetLastError();
    }
    if (ok && written > 0) return written;
    // Nothing written, and no reason given: an I/O error, as on POSIX systems.
    write_error_ = windows_system::reason(ok ? ERROR_WRITE_FAULT : code);
    return -1;
}

bool OutputFile::close_native() {
    BOOL closed = FALSE;
    DWORD code = 0;
    {
        interrupt::FileAccess access;
        closed = CloseHandle(handle(native_));
        code = closed ? 0 : GetLastError();
        interrupt::file_closed();
    }
    if (closed) return true;
    if (!write_failed()) write_error_ = windows_system::reason(code);
    return false;
}

bool OutputFile::place_native() {
    if (MoveFileExW(windows_system::wide(staged_path_).c_str(), windows_system::wide(target_path_).c_str(),
                    MOVEFILE_REPLACE_EXISTING)) {
        return true;
    }
    write_error_ = windows_system::reason(GetLastError());
    return false;
}

bool OutputFile::remove_native() {
    return windows_system::remove_if_same(windows_system::wide(staged_path_), identity_);
}
