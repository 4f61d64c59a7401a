#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_identity.h"
#include "platform/page_buffer.h"

// A binary output file behind one large buffer of our own. Bytes pass
// unchanged; nothing is added, neither at a line break nor at close. The
// first failed write (a full disk, an I/O error) puts the file into its
// failed state: nothing more is written, and close() reports it. Can also
// collect the output in memory.
//
// The system calls live in one file for each platform (platform/output_file_posix.cpp,
// platform/output_file_windows.cpp); the buffering is shared.
class OutputFile {
public:
    OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    enum class Opened { yes, no, is_input };

    // Creates name (read and write permission for all, less the umask) or
    // empties it, unless it is the same file as not_this: that file is left
    // untouched. On no, open_error() holds the system's reason. A failed
    // attempt leaves the file closed, whatever was open before.
    Opened open(const std::string& name, const FileIdentity& not_this = {});
    void open_memory();
    bool is_open() const { return native_ != kNoFile || in_memory_; }
    const std::string& open_error() const { return open_error_; }

    // Until close(), an end of the program by SIGINT, SIGTERM or SIGHUP (on
    // Windows: Ctrl-C, Ctrl-Break, the console closing) first removes the
    // file, if it is a regular file that this object created or emptied.
    void remove_if_interrupted();

    // Writes what is buffered and closes. False when a write or the close
    // failed at any time since the file was opened.
    bool close();

    // After a failed close: removes the file if it is a regular file that
    // this object created or emptied and it is still where it was (a link
    // named as the output stays; the file it led to goes). True when it was
    // removed.
    bool remove_incomplete();

    std::uint64_t bytes_written() const { return written_ + used_; }  // so far, buffered ones included

    bool write_failed() const { return !write_error_.empty(); }
    const std::string& write_error() const { return write_error_; }  // the system's reason, or empty

    // Room for n bytes at the write position, to be filled and then
    // committed; lets a record writer format straight into the buffer.
    char* reserve(std::size_t n) {
        if (capacity_ - used_ < n) make_room(n);
        return buffer_.get() + used_;
    }
    void commit(std::size_t n) { used_ += n; }

    void put(char c) {
        *reserve(1) = c;
        commit(1);
    }
    void write(std::string_view bytes);

    // What has been written to an in-memory file.
    const std::string& contents() const { return contents_; }

private:
    using Native = std::intptr_t;  // a file descriptor, or a HANDLE
    static constexpr Native kNoFile = -1;

    void make_room(std::size_t n);
    void drain();

    // The platform's part. open_native sets native_, regular_ and identity_,
    // or open_error_; write_native returns the bytes written, or -1 with
    // write_error_ set; close_native returns false with write_error_ set.
    Opened open_native(const std::string& name, const FileIdentity& not_this);
    std::ptrdiff_t write_native(const char* bytes, std::size_t size);
    bool close_native();
    bool remove_native();
    void arm_interrupt_removal();
    void disarm_interrupt_removal();

    Native native_ = kNoFile;
    bool in_memory_ = false;
    bool regular_ = false;  // a regular file that open() created or emptied
    std::string name_;
    std::string removal_path_;  // the file to remove, links resolved (POSIX)
    FileIdentity identity_;
    std::string open_error_;
    std::string write_error_;
    PageBuffer<char> buffer_;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
    std::uint64_t written_ = 0;  // drained from the buffer
    std::string contents_;
};
