#pragma once

#include <cstdint>
#include <string>

// What makes two names the same file: the device and inode on POSIX, the
// volume serial number and file index on Windows.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool known = false;

    bool same_file(const FileIdentity& other) const {
        return known && other.known && volume == other.volume && index == other.index;
    }
};

// Why the system cannot be given name, or empty. It takes a name up to its
// first NUL, so such a name would open or create another file than the one
// typed.
inline std::string unopenable_name_reason(const std::string& name) {
    return name.find('\0') == std::string::npos ? std::string() : "the name holds a NUL character";
}
