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
// The buffer is had when the file opens: when there is no memory for it,
// open() says so, as a reason of its own.
class OutputFile {
public:
    OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    enum class Opened { yes, no, is_input, no_memory };  // no_memory: not even for the buffer

    // Opens name for writing, unless it is the same file as not_this (that
    // file is left untouched). A regular file, or a name that names none
    // yet, is written under a new name of its own in the same folder and
    // put in name's place by close() once it is whole: until then an
    // existing file is left as it was. A link in the name's place is
    // followed: the file it names is replaced, the link stays. The new file
    // takes an existing file's permission bits (and group, where allowed),
    // or read and write for all less the umask. Anything else (a FIFO, a
    // device) is written directly. A name is refused for the reasons a
    // plain open for writing would give; on no, open_error() holds the
    // system's reason. A failed attempt leaves the file closed, whatever
    // was open before.
    Opened open(const std::string& name, const FileIdentity& not_this = {});
    void open_memory();
    bool is_open() const { return native_ != kNoFile || in_memory_; }
    const std::string& open_error() const { return open_error_; }

    static constexpr std::size_t kBufferSize = 1 << 20;  // written at a time

    // After open: name names an existing regular file, which close() replaces.
    bool replaces_existing() const { return replaces_existing_; }

    // Until close() or abandon(), an end of the program by a signal or a
    // console event (platform/interrupt.h) first removes the file written
    // under its own name.
    void remove_if_interrupted();

    // Writes what is buffered, closes, and puts the file in the place of
    // its name. False when a write, the close or that last step failed at
    // any time since the file was opened: the output name is then left as
    // it was, and remove_incomplete() takes the file written away.
    bool close();

    // After a failed close: removes the file written under its own name, if
    // it is still where it was. True when it was removed.
    bool remove_incomplete();
    // What the user is told once the file written is removed: that it was
    // removed, and that a file it was to replace is left as it was.
    std::string removal_note() const;

    // Closes without putting anything in the name's place, and removes what
    // was written.
    void abandon();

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

    // The platform's part. open_native sets native_, staged_, the paths
    // and identity_, or open_error_; write_native returns the bytes
    // written, or -1 with write_error_ set; close_native and place_native
    // (the staged file into the name's place) return false with
    // write_error_ set; remove_native removes the staged file.
    Opened open_native(const std::string& name, const FileIdentity& not_this);
    std::ptrdiff_t write_native(const char* bytes, std::size_t size);
    bool close_native();
    bool place_native();
    bool remove_native();

    Native native_ = kNoFile;
    bool in_memory_ = false;
    bool staged_ = false;  // written under a name of its own, then put in the name's place
    bool replaces_existing_ = false;
    std::string name_;
    std::string staged_path_;  // the file written
    std::string target_path_;  // the file it replaces, links followed
    FileIdentity identity_;    // of the file written
    std::string open_error_;
    std::string write_error_;
    PageBuffer<char> buffer_;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
    std::uint64_t written_ = 0;  // drained from the buffer
    std::string contents_;
};
