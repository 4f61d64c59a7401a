// What a folder holds and whether a name exists, on Windows: FindFirstFileW,
// GetFileAttributesW, and the system's own comparison of names, which
// ignores letter case as NTFS does.

#include <algorithm>

#include "platform/folders.h"
#include "platform/windows_system.h"

namespace {

// The comparison of names that ignores case, as NTFS and dir do.
int compare_names(const std::wstring& a, std::size_t a_size, const std::wstring& b, std::size_t b_size) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a_size), b.c_str(), static_cast<int>(b_size), TRUE);
}

}  // namespace

std::vector<FolderEntry> folder_entries(const std::string& folder, const std::string& beginning) {
    std::wstring start = windows_system::wide(beginning);
    struct Found {
        std::wstring name;
        bool is_folder;
    };
    std::vector<Found> found;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((windows_system::wide(folder) + start + L"*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return {};
    do {
        std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        // The pattern also matches a name by its short 8.3 form: only the name itself counts.
        if (name.size() < start.size() || compare_names(name, start.size(), start, start.size()) != CSTR_EQUAL) {
            continue;
        }
        found.push_back({name, (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return compare_names(a.name, a.name.size(), b.name, b.name.size()) == CSTR_LESS_THAN;
    });
    std::vector<FolderEntry> entries;
    for (const Found& f : found) entries.push_back({windows_system::utf8(f.name), f.is_folder});
    return entries;
}

// A Windows name holds no ~ of a home folder.
std::optional<std::string> home_folder(const std::string&) { return std::nullopt; }

bool name_exists(const std::string& name) {
    std::wstring wide_name = windows_system::wide(name);
    return !wide_name.empty() && GetFileAttributesW(wide_name.c_str()) != INVALID_FILE_ATTRIBUTES;
}
