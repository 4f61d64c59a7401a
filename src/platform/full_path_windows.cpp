// The full path of a name on Windows, as GetFullPathNameW makes it: the
// current folder or drive before a relative name, and the blanks and
// periods that end a name left out, as CreateFileW leaves them.

#include "platform/full_path.h"
#include "platform/windows_system.h"

std::string full_path(const std::string& name) {
    std::wstring wide_name = windows_system::wide(name);
    if (wide_name.empty()) return name;
    std::wstring path(windows_system::kMaxPath, L'\0');
    DWORD n = GetFullPathNameW(wide_name.c_str(), static_cast<DWORD>(path.size()), path.data(), nullptr);
    if (n == 0 || n >= path.size()) return name;
    path.resize(n);
    return windows_system::utf8(path);
}
