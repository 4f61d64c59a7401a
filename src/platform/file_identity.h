#pragma once

#include <cstdint>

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
