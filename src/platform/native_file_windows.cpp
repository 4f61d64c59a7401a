// The files' system calls on Windows. Files are read and written as bytes,
// through the file handle, with no text translation: the output's CR LF
// record ends pass as they are. An output file on disk is written under a
// name of its own beside the file it replaces, marked for deletion from the
// moment it exists, and moved into its place (MoveFileExW) once it is
// whole: over the file the question examined, which is held open until
// then, or into a name that is still free.

#include "platform/interrupt.h"
#include "platform/file_names.h"
#include "platform/native_file.h"
#include "platform/windows_system.h"

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The staged file is written, marked for deletion, and given the
// attributes and the security of the file it replaces.
constexpr DWORD kStagedAccess = GENERIC_WRITE | FILE_READ_ATTRIBUTES | DELETE | READ_CONTROL | WRITE_DAC;
// The attributes a file carries over to the one that replaces it.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool is_directory(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info;
    return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The folder part of a name, with its separator, or empty for a bare name.
std::wstring folder_of(const std::wstring& path) {
    std::size_t slash = path.find_last_of(L"\\/:");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// The folder as the user would name it: "." for a bare name, without the
// separator that ends it (but for a drive's own, as in C:\), and without
// the \\?\ that a final path begins with.
std::string folder_name(const std::wstring& path) {
    std::wstring folder = folder_of(path);
    if (folder.starts_with(L"\\\\?\\")) folder.erase(0, 4);
    if (folder.size() > 1 && folder.back() != L':' && folder[folder.size() - 2] != L':') folder.pop_back();
    return folder.empty() ? "." : windows_system::utf8(folder);
}

// Whether a file can be made in folder: the system grants the right to add
// one to it, which is asked for without making anything.
bool can_add_file(const std::wstring& folder) {
    HANDLE handle = CreateFileW(folder.empty() ? L"." : folder.c_str(), FILE_ADD_FILE, kShareAll, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    CloseHandle(handle);
    return true;
}

// Whether another program holds the file at path open, whatever sharing
// it allows: an open that shares nothing is refused while any other handle
// reads or writes it. Such a file cannot be replaced (Windows refuses to
// move a file over one that is open), but may be written in place.
bool held_by_another(const std::wstring& path, const FileIdentity& identity) {
    HANDLE handle =
        CreateFileW(path.c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return true;
    bool same = windows_system::identity_of(handle).same_file(identity);
    CloseHandle(handle);
    return !same;
}

// The reason a name in folder cannot be made when the folder itself cannot
// be opened: the drive does not exist, is not ready, or the folder is not
// there; empty when the folder is there and only refuses new files.
std::string missing_folder_reason(const std::wstring& folder) {
    HANDLE handle = CreateFileW(folder.empty() ? L"." : folder.c_str(), FILE_LIST_DIRECTORY, kShareAll, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return {};
    }
    DWORD code = GetLastError();
    if (code == ERROR_ACCESS_DENIED) return {};
    // A drive letter that names no drive: the system's own reason for that.
    if (folder.size() >= 2 && folder[1] == L':') {
        std::wstring root = folder.substr(0, 2) + L"\\";
        if (GetDriveTypeW(root.c_str()) == DRIVE_NO_ROOT_DIR) code = ERROR_INVALID_DRIVE;
    }
    return windows_system::reason(code);
}

// The security descriptor of the file at path (path empty: of the file
// open at handle), its parts that info asks for; empty when it cannot be
// read.
std::string security_of(const std::wstring& path, HANDLE handle, SECURITY_INFORMATION info) {
    std::string descriptor(256, '\0');
    for (;;) {
        DWORD needed = 0;
        auto* sd = reinterpret_cast<PSECURITY_DESCRIPTOR>(descriptor.data());
        DWORD size = static_cast<DWORD>(descriptor.size());
        BOOL got = path.empty() ? GetKernelObjectSecurity(handle, info, sd, size, &needed)
                                : GetFileSecurityW(path.c_str(), info, sd, size, &needed);
        if (got) return descriptor;
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= size) return {};
        descriptor.resize(needed);
    }
}

bool same_owner(const std::string& one, const std::string& other) {
    PSID first = nullptr, second = nullptr;
    BOOL defaulted = FALSE;
    auto* a = reinterpret_cast<PSECURITY_DESCRIPTOR>(const_cast<char*>(one.data()));
    auto* b = reinterpret_cast<PSECURITY_DESCRIPTOR>(const_cast<char*>(other.data()));
    return GetSecurityDescriptorOwner(a, &first, &defaulted) && GetSecurityDescriptorOwner(b, &second, &defaulted) &&
           first != nullptr && second != nullptr && EqualSid(first, second);
}

// Gives the new file at handle what the file at path has: its attributes
// (hidden, system, archive, not indexed) and its security (the access
// list, for the same owner). False where any of it cannot be had or set,
// or the owner is another's, which only an administrator may give.
bool carry_over(HANDLE handle, const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    FILE_BASIC_INFO basic = {};
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        !GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
        return false;
    }
    basic.FileAttributes = (basic.FileAttributes & ~kKeptAttributes) | (attributes & kKeptAttributes);
    if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic)) return false;
    std::string old_owner = security_of(path, nullptr, OWNER_SECURITY_INFORMATION);
    std::string new_owner = security_of({}, handle, OWNER_SECURITY_INFORMATION);
    std::string access = security_of(path, nullptr, DACL_SECURITY_INFORMATION);
    return same_owner(old_owner, new_owner) && !access.empty() &&
           SetKernelObjectSecurity(handle, DACL_SECURITY_INFORMATION,
                                   reinterpret_cast<PSECURITY_DESCRIPTOR>(access.data()));
}

// Marks a file open with DELETE access to be deleted when its last handle
// closes, or the process ends however it ends; or takes the mark away.
bool set_deleted_on_close(HANDLE file, bool deleted) {
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = deleted ? TRUE : FALSE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// A new file beside target, under a name of its own that begins with the
// target's (".out.dem.brunavel-" and a unique part, as rsync names its
// temporary files, within the longest name a folder holds), or
// INVALID_HANDLE_VALUE with the system's code.
HANDLE create_staged(const std::wstring& target, std::wstring& path, DWORD& code) {
    static unsigned counter = 0;
    std::wstring folder = folder_of(target);
    std::wstring base = target.substr(folder.size());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring unique = L".brunavel-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(++counter) + L"-" + std::to_wstring(GetTickCount());
        path = folder + L"." + base.substr(0, windows_system::kMaxComponent - 1 - unique.size()) + unique;
        HANDLE file =
            CreateFileW(path.c_str(), kStagedAccess, kShareAll, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) return file;
        code = GetLastError();
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) break;
    }
    return INVALID_HANDLE_VALUE;
}

}  // namespace

OpenResult NativeFile::open_for_reading(const std::string& name) {
    close();
    std::wstring wide_name;
    DWORD code = 0;
    if (!windows_system::file_name(name, wide_name, code)) return OpenResult::refused(windows_system::reason(code));
    // Shared for writing and deleting too, so that the output question can
    // open the same file and be told that it is the input.
    HANDLE file = CreateFileW(wide_name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return OpenResult::refused(windows_system::open_reason(GetLastError(), wide_name));
    if (is_directory(file)) {
        CloseHandle(file);
        return OpenResult::refused(windows_system::kFolderReason);
    }
    identity_ = windows_system::identity_of(file);
    LARGE_INTEGER size = {};
    if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size)) {
        size_ = static_cast<std::uint64_t>(size.QuadPart);
    }
    handle_ = reinterpret_cast<Handle>(file);
    return {};
}

std::ptrdiff_t NativeFile::read(std::uint8_t* buffer, std::size_t size, std::string& error) {
    DWORD want = windows_system::transfer_size(size);
    DWORD got = 0;
    if (ReadFile(windows_system::handle(handle_), buffer, want, &got, nullptr)) return got;
    DWORD code = GetLastError();
    // The end of a file, or of a pipe whose writer has gone.
    if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE) return 0;
    error = windows_system::reason(code);
    return -1;
}

OutputTarget examine_output(const std::string& name) {
    OutputTarget target;
    target.name = name;
    target.path = name;
    target.error = unopenable_name_reason(name);
    if (!target.error.empty()) return target;
    std::wstring wide_name;
    DWORD code = 0;
    if (!windows_system::file_name(name, wide_name, code)) {
        target.error = windows_system::reason(code);
        return target;
    }
    // Opened as a plain open for writing would open it, and not emptied:
    // what that refuses is refused. Opening changes nothing. The handle is
    // kept: the file written in place, or checked before it is replaced, is
    // the one examined here.
    HANDLE file = CreateFileW(wide_name.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    target.readable = file != INVALID_HANDLE_VALUE;
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        file = CreateFileW(wide_name.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (file == INVALID_HANDLE_VALUE) {
        code = GetLastError();
        // Another program has it open and lets nobody write it, as viewers
        // open the files they show.
        if (code == ERROR_SHARING_VIOLATION) {
            target.kind = OutputTarget::Kind::regular;
            target.in_use = true;
            return target;
        }
        if (code != ERROR_FILE_NOT_FOUND) {
            target.error = windows_system::open_reason(code, wide_name);
            return target;
        }
        target.folder = folder_name(wide_name);
        target.error = missing_folder_reason(folder_of(wide_name));
        target.folder_writable = target.error.empty() && can_add_file(folder_of(wide_name));
        return target;
    }
    // A console, a pipe or a device such as NUL: written as it is, never replaced.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        target.kind = OutputTarget::Kind::stream;
        CloseHandle(file);
        return target;
    }
    target.kind = OutputTarget::Kind::regular;
    target.identity = windows_system::identity_of(file);
    target.file_handle = NativeHandle(reinterpret_cast<NativeHandle::Value>(file));
    BY_HANDLE_FILE_INFORMATION info = {};
    bool one_link = GetFileInformationByHandle(file, &info) && info.nNumberOfLinks == 1;
    // A link is followed: the file it leads to is the one replaced.
    std::wstring final_path(windows_system::kMaxPath, L'\0');
    DWORD n = GetFinalPathNameByHandleW(file, final_path.data(), static_cast<DWORD>(final_path.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    std::wstring path = n > 0 && n < final_path.size() ? final_path.substr(0, n) : wide_name;
    target.path = windows_system::utf8(path);
    target.folder = folder_name(path);
    target.folder_writable = can_add_file(folder_of(path));
    // A file that another program holds open, whatever it shares, cannot be
    // replaced, but can be written; the handle of this examination is let
    // go for the look, and the file opened again is checked to be the same.
    target.file_handle.reset();
    bool held = held_by_another(path, target.identity);
    file = CreateFileW(path.c_str(), GENERIC_WRITE | (target.readable ? GENERIC_READ : 0) | FILE_READ_ATTRIBUTES,
                       kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE || !windows_system::identity_of(file).same_file(target.identity)) {
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        target.unsafe = OutputTarget::Unsafe::changed;
        return target;
    }
    target.file_handle = NativeHandle(reinterpret_cast<NativeHandle::Value>(file));
    target.replaceable = target.folder_writable && one_link && !held;
    return target;
}

std::string first_bytes(const OutputTarget& target, std::size_t max) {
    if (!target.readable || !target.file_handle.valid()) return {};
    std::string bytes(max, '\0');
    std::size_t got = 0;
    while (got < max) {
        OVERLAPPED at = {};
        at.Offset = static_cast<DWORD>(got);
        at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(got) >> 32);
        DWORD n = 0;
        if (!ReadFile(windows_system::handle(target.file_handle.get()), bytes.data() + got,
                      windows_system::transfer_size(max - got), &n, &at) ||
            n == 0) {
            break;
        }
        got += n;
    }
    bytes.resize(got);
    return bytes;
}

void NativeHandle::reset() {
    if (value_ != kNone) CloseHandle(windows_system::handle(value_));
    value_ = kNone;
}

OpenResult NativeFile::open_for_writing(OutputTarget&& target, InPlace in_place) {
    close();
    if (!target.error.empty()) return OpenResult::refused(target.error);
    bool exists = target.kind == OutputTarget::Kind::regular;
    std::wstring path = windows_system::wide(target.path);
    if (target.kind == OutputTarget::Kind::stream || (exists && !target.replaceable && in_place == InPlace::allowed)) {
        return open_as_it_is(target);
    }
    std::wstring staged;
    DWORD code = 0;
    // Until it is put in place, so that a process ended from outside
    // (Task Manager, taskkill /f) leaves nothing: marked while the end of
    // the program waits, so that it never finds the file made and unmarked.
    interrupt::Held held;
    HANDLE made = create_staged(path, staged, code);
    if (made == INVALID_HANDLE_VALUE) return OpenResult::refused(windows_system::reason(code));
    bool marked = set_deleted_on_close(made, true);
    if (exists && !carry_over(made, path) && in_place == InPlace::allowed) {
        // What the file has cannot all be carried over: it is written in
        // place, as copy writes it, and keeps it.
        CloseHandle(made);
        if (!marked) DeleteFileW(staged.c_str());
        return open_as_it_is(target);
    }
    staged_ = true;
    replaces_existing_ = exists;
    unnamed_ = marked;
    staged_name_ = windows_system::utf8(staged);
    target_path_ = target.path;
    identity_ = windows_system::identity_of(made);
    replaced_identity_ = target.identity;
    replaced_ = std::move(target.file_handle);
    handle_ = reinterpret_cast<Handle>(made);
    return {};
}

OpenResult NativeFile::open_as_it_is(OutputTarget& target) {
    HANDLE file = INVALID_HANDLE_VALUE;
    if (target.file_handle.valid()) {
        file = windows_system::handle(target.file_handle.release());  // the file the question examined
        in_place_ = true;
    } else {
        std::wstring path = windows_system::wide(target.path);
        file =
            CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return OpenResult::refused(windows_system::open_reason(GetLastError(), path));
        }
    }
    // A file on disk is written from its start, as a plain open for
    // writing would.
    LARGE_INTEGER start = {};
    if (GetFileType(file) == FILE_TYPE_DISK &&
        (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN) || !SetEndOfFile(file))) {
        std::string reason = windows_system::reason(GetLastError());
        CloseHandle(file);
        in_place_ = false;
        return OpenResult::refused(reason);
    }
    identity_ = windows_system::identity_of(file);
    handle_ = reinterpret_cast<Handle>(file);
    return {};
}

std::ptrdiff_t NativeFile::write(const char* bytes, std::size_t size, std::string& error) {
    DWORD want = windows_system::transfer_size(size);
    DWORD written = 0;
    BOOL ok = FALSE;
    DWORD code = 0;
    {
        interrupt::FileAccess access;
        ok = WriteFile(windows_system::handle(handle_), bytes, want, &written, nullptr);
        code = ok ? 0 : GetLastError();
    }
    if (ok && written > 0) return written;
    // Nothing written, and no reason given: an I/O error, as on POSIX systems.
    error = windows_system::reason(ok ? ERROR_WRITE_FAULT : code);
    return -1;
}

Placing NativeFile::put_in_place(const std::string& placed_note) {
    // On the disk before it takes the place of an existing file, so that
    // after a crash that name holds the old file or the new one, never
    // neither; a new name is not flushed, as copy does not.
    HANDLE file = windows_system::handle(handle_);
    if (replaces_existing_ && !FlushFileBuffers(file)) {
        return failed_to_place(Placing::Outcome::not_written, windows_system::reason(GetLastError()));
    }
    replaced_.reset();  // Windows moves nothing over a file that is open
    std::wstring target = windows_system::wide(target_path_);
    // Only over the file that was examined, or into a name that is free.
    bool replace = false;
    if (replaces_existing_) {
        FileIdentity now = windows_system::identity_at(target);
        replace = now.same_file(replaced_identity_);
        if (now.known && !replace) return failed_to_place(Placing::Outcome::changed, {});
    }
    // The mark is taken away, the file moved and the move recorded while
    // the end of the program waits: it finds the file marked or in place.
    interrupt::Held held;
    if (unnamed_ && !set_deleted_on_close(file, false)) {
        return failed_to_place(Placing::Outcome::refused, windows_system::reason(GetLastError()));
    }
    // Nor anything but the file written, which its own name must still name
    // (unmarked, it can be looked at by its name again).
    const std::wstring staged = windows_system::wide(staged_name_);
    if (!windows_system::identity_at(staged).same_file(identity_)) {
        if (unnamed_) set_deleted_on_close(file, true);
        return failed_to_place(Placing::Outcome::refused,
                               "the file written under its own name was replaced by another");
    }
    if (!MoveFileExW(staged.c_str(), target.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0)) {
        DWORD code = GetLastError();
        if (unnamed_) set_deleted_on_close(file, true);  // goes as it is closed, as it would have
        bool taken = code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS;
        return failed_to_place(taken ? Placing::Outcome::changed : Placing::Outcome::refused,
                               windows_system::reason(code));
    }
    unnamed_ = false;
    staged_name_ = target_path_;
    interrupt::say_on_end(placed_note);
    std::string error;
    return close(error) ? Placing{} : Placing{Placing::Outcome::not_written, error};
}

bool NativeFile::close(std::string& error) {
    if (handle_ == kNone) return true;
    BOOL closed = FALSE;
    DWORD code = 0;
    {
        interrupt::FileAccess access;
        closed = CloseHandle(windows_system::handle(handle_));
        code = closed ? 0 : GetLastError();
        interrupt::file_closed(handle_);
    }
    handle_ = kNone;
    if (closed) return true;
    error = windows_system::reason(code);
    return false;
}

bool NativeFile::remove_staged(std::string& reason) {
    if (!staged_) return true;
    // Marked for deletion, it went with its handle.
    if (unnamed_) return !is_open();
    const std::wstring staged = windows_system::wide(staged_name_);
    if (windows_system::remove_if_same(staged, identity_)) return true;
    DWORD code = GetLastError();
    // Not there any more, or another file under its name: nothing of it to remove.
    if (!windows_system::identity_at(staged).same_file(identity_)) return true;
    reason = windows_system::reason(code);
    return false;
}
