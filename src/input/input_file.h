#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/file_identity.h"
#include "platform/page_buffer.h"

// A read-only binary input file, read in large blocks. Reading past its end
// yields 0xFF for every missing byte and leaves the file at its end for
// good; the missing bytes are counted so that a short file can be reported.
// Can also read from bytes held in memory.
//
// The system calls live in one file for each platform (platform/input_file_posix.cpp,
// platform/input_file_windows.cpp); this class and its block logic are shared.
class InputFile {
public:
    InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // Opens name for reading. False when it does not open or is a directory,
    // with the system's reason in open_error(); a failed attempt leaves the
    // file closed, whatever was open before.
    bool open(const std::string& name);
    void open_memory(const unsigned char* data, std::size_t size);
    void close();
    bool is_open() const { return native_ != kNoFile || in_memory_; }
    const std::string& open_error() const { return open_error_; }
    bool out_of_memory() const { return out_of_memory_; }  // the last open failed for want of its buffer
    const FileIdentity& identity() const { return identity_; }

    static constexpr std::size_t kBlockSize = 1 << 20;  // read at a time

    static constexpr std::uint8_t kMissingByte = 0xFF;
    // The first bytes that get() read are kept: a file's format shows in them.
    static constexpr std::size_t kStartBytes = 8;

    std::uint8_t get() {
        if (pos_ == end_ && !refill()) {
            ++missing_bytes_;
            return kMissingByte;
        }
        if (bytes_read_ < kStartBytes) start_[bytes_read_] = *pos_;
        ++bytes_read_;
        return *pos_++;
    }
    std::span<const std::uint8_t> start() const {
        return {start_, bytes_read_ < kStartBytes ? static_cast<std::size_t>(bytes_read_) : kStartBytes};
    }
    // The size of a regular file (or of bytes in memory) as opened; none for a pipe or a device.
    std::optional<std::uint64_t> size() const { return size_; }

    // Up to count signed 16-bit little-endian values into out; returns how
    // many the file held in full. Past the end nothing is stored; a value
    // of which only the first byte is in the file is not stored either, and
    // its byte is counted as read.
    std::size_t read_int16_le(std::int16_t* out, std::size_t count);

    // True once a read found no more bytes: the end of the file, or a failed read.
    bool at_end() const { return at_end_; }
    std::uint64_t bytes_read() const { return bytes_read_; }
    std::uint64_t missing_bytes() const { return missing_bytes_; }
    const std::string& read_error() const { return read_error_; }  // the reason a read failed, or empty

private:
    using Native = std::intptr_t;  // a file descriptor, or a HANDLE
    static constexpr Native kNoFile = -1;

    bool refill();
    // The platform's part: open (false with open_error_ set; sets identity_
    // and size_), read (-1 with read_error_ set) and close.
    bool open_native(const std::string& name);
    std::ptrdiff_t read_native(std::uint8_t* buffer, std::size_t size);
    void close_native();

    Native native_ = kNoFile;
    bool in_memory_ = false;
    bool at_end_ = false;
    bool out_of_memory_ = false;
    std::string open_error_;
    std::string read_error_;
    FileIdentity identity_;
    std::optional<std::uint64_t> size_;
    std::uint8_t start_[kStartBytes] = {};
    std::uint64_t bytes_read_ = 0;
    std::uint64_t missing_bytes_ = 0;
    PageBuffer<std::uint8_t> buffer_;
    const std::uint8_t* pos_ = nullptr;
    const std::uint8_t* end_ = nullptr;
};
