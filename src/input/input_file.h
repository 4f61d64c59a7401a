#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/native_file.h"
#include "platform/page_buffer.h"

// A read-only binary input file, read in large blocks. Reading past its end
// yields 0xFF for every missing byte and leaves the file at its end for
// good; the missing bytes are counted so that a short file can be reported.
// Can also read from bytes held in memory.
//
// The system calls are the platform's (platform/native_file.h); the
// blocks and their decoding are this class's.
class InputFile {
public:
    // Opens name for reading. Refused, with the system's reason, when it
    // does not open or is a directory; no_memory when there is none for the
    // buffer. A failed attempt leaves the file closed, whatever was open
    // before.
    OpenResult open(const std::string& name);
    void open_memory(const unsigned char* data, std::size_t size);
    void close();
    bool is_open() const { return file_.is_open() || in_memory_; }
    const FileIdentity& identity() const { return file_.identity(); }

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
    std::optional<std::uint64_t> size() const { return in_memory_ ? memory_size_ : file_.size(); }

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
    bool refill();

    NativeFile file_;
    bool in_memory_ = false;
    std::uint64_t memory_size_ = 0;
    bool at_end_ = false;
    std::string read_error_;
    std::uint8_t start_[kStartBytes] = {};
    std::uint64_t bytes_read_ = 0;
    std::uint64_t missing_bytes_ = 0;
    PageBuffer<std::uint8_t> buffer_;
    const std::uint8_t* pos_ = nullptr;
    const std::uint8_t* end_ = nullptr;
};
