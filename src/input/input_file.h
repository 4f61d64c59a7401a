#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// A read-only binary input file, read in large blocks. Reading past its end
// yields 0xFF for every missing byte and leaves the file in its failed
// state for good; the missing bytes are counted so that a short file can be
// reported. Can also read from bytes held in memory.
class InputFile {
public:
    InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // Opens name for reading. False when it does not open or is a directory;
    // a failed attempt leaves the file closed, whatever was open before.
    bool open(const char* name);
    void open_memory(const unsigned char* data, std::size_t size);
    void close();
    bool is_open() const { return fd_ >= 0 || in_memory_; }

    static constexpr std::uint8_t kMissingByte = 0xFF;

    std::uint8_t get() {
        if (pos_ == end_ && !refill()) {
            ++missing_bytes_;
            return kMissingByte;
        }
        return *pos_++;
    }

    // count signed 16-bit little-endian values into out. Past the end each
    // missing byte is 0xFF, as get() gives it: a whole missing value is -1,
    // a value whose first byte is the file's last is that byte - 256.
    void read_int16_le(std::int16_t* out, std::size_t count);

    bool failed() const { return at_end_; }
    std::uint64_t missing_bytes() const { return missing_bytes_; }
    int read_error() const { return read_error_; }  // errno of a failed read, or 0

private:
    bool refill();

    int fd_ = -1;
    bool in_memory_ = false;
    bool at_end_ = false;
    int read_error_ = 0;
    std::uint64_t missing_bytes_ = 0;
    std::unique_ptr<std::uint8_t[]> buffer_;
    const std::uint8_t* pos_ = nullptr;
    const std::uint8_t* end_ = nullptr;
};
