#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// A binary output file behind one large buffer of our own. Bytes pass
// unchanged; nothing is added, neither at a line break nor at close. The
// first failed write (a full disk, an I/O error) puts the file into its
// failed state: nothing more is written, and close() reports it. Can also
// collect the output in memory.
class OutputFile {
public:
    OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // Creates name (read and write permission for all, less the umask) or
    // empties it. False when it does not open; a failed attempt leaves the
    // file closed, whatever was open before.
    bool open(const char* name);
    void open_memory();
    bool is_open() const { return fd_ >= 0 || in_memory_; }

    // Writes what is buffered and closes. False when a write or the close
    // failed at any time since the file was opened.
    bool close();

    bool failed() const { return error_ != 0; }
    int error() const { return error_; }

    // Room for n bytes at the write position, to be filled and then
    // committed; lets a record writer format straight into the buffer.
    char* reserve(std::size_t n) {
        if (capacity_ - used_ < n) make_room(n);
        return buffer_.get() + used_;
    }
    void commit(std::size_t n) { used_ += n; }

    void put(char c) { *reserve(1) = c; commit(1); }
    void write(std::string_view bytes);

    // What has been written to an in-memory file.
    const std::string& contents() const { return contents_; }

private:
    void make_room(std::size_t n);
    void drain();

    int fd_ = -1;
    bool in_memory_ = false;
    int error_ = 0;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
    std::string contents_;
};
