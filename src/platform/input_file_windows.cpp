// The input file's system calls on Windows. The file is read as bytes,
// through the file handle, with no text translation.

#include "input/input_file.h"
#include "platform/windows_system.h"

namespace {

using windows_system::handle;

bool is_directory(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info;
    return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

bool InputFile::open_native(const std::string& name) {
    std::wstring wide_name;
    DWORD code = 0;
    if (!windows_system::file_name(name, wide_name, code)) {
        open_error_ = windows_system::reason(code);
        return false;
    }
    // Shared for writing and deleting too, so that the output question can
    // open the same file and be told that it is the input.
    HANDLE file = CreateFileW(wide_name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        open_error_ = windows_system::open_reason(GetLastError(), wide_name);
        return false;
    }
    if (is_directory(file)) {
        open_error_ = windows_system::kFolderReason;
        CloseHandle(file);
        return false;
    }
    identity_ = windows_system::identity_of(file);
    LARGE_INTEGER size = {};
    if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size)) {
        size_ = static_cast<std::uint64_t>(size.QuadPart);
    }
    native_ = reinterpret_cast<Native>(file);
    return true;
}

std::ptrdiff_t InputFile::read_native(std::uint8_t* buffer, std::size_t size) {
    DWORD want = windows_system::transfer_size(size);
    DWORD got = 0;
    if (ReadFile(handle(native_), buffer, want, &got, nullptr)) return got;
    DWORD code = GetLastError();
    // The end of a file, or of a pipe whose writer has gone.
    if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE) return 0;
    read_error_ = windows_system::reason(code);
    return -1;
}

void InputFile::close_native() { CloseHandle(handle(native_)); }
