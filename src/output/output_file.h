#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/native_file.h"
#include "platform/page_buffer.h"

// A binary output file behind one large buffer of our own. Bytes pass
// unchanged; nothing is added, neither at a line break nor at close. The
// first failed write (a full disk, an I/O error) puts the file into its
// failed state: nothing more is written, and close() reports it. Can also
// collect the output in memory.
//
// The system calls are the platform's (platform/native_file.h); the
// buffering is this class's. The buffer is had when the file opens: when
// there is no memory for it, open() says so, as a reason of its own.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();

    // Opens what target leads to for writing (examine_output, in
    // platform/native_file.h, finds that out; whoever asks for the name
    // decides first whether to refuse it). A regular file, or a name that
    // names none yet, is written under a new name of its own in the same
    // folder and put in the name's place by close() once it is whole: until
    // then an existing file is left as it was. A link in the name's place
    // is followed: the file it names is replaced, the link stays. The new
    // file takes an existing file's permission bits (and group, where
    // allowed), or read and write for all less the umask. Anything else (a
    // FIFO, a device, a descriptor's name) is written directly. A failed
    // attempt leaves the file closed, whatever was open before. From the
    // moment the file is made until close() or abandon(), an end of the
    // program by a signal or a console event (platform/interrupt.h) removes
    // the file written under its own name, and says what it left.
    OpenResult open(OutputTarget target, InPlace in_place = InPlace::allowed);
    OpenResult open(const std::string& name) { return open(examine_output(name)); }
    void open_memory();
    bool is_open() const { return file_.is_open() || in_memory_; }

    static constexpr std::size_t kBufferSize = 1 << 20;  // written at a time

    // After open: name names an existing regular file, which close() replaces.
    bool replaces_existing() const { return file_.replaces_existing(); }

    // Writes what is buffered, closes, and puts the file in the place of
    // its name. False when a write, the close or that last step failed at
    // any time since the file was opened: the output name is then left as
    // it was (but for a file written in place), and failure_report() says
    // so.
    bool close();

    // After a failed close: removes the file written under its own name, if
    // it is still where it was, and gives the lines for standard error that
    // say what failed and what is on the disk now.
    std::string failure_report();

    // The line for standard error when the name, at the question or by the
    // time the file is put in place, no longer leads to what was examined.
    static std::string changed_note(const std::string& name);

    // Closes without putting anything in the name's place, and removes what
    // was written.
    void abandon();

    std::uint64_t bytes_written() const { return written_ + used_; }  // so far, buffered ones included

    bool write_failed() const { return !write_error_.empty(); }
    bool failed() const { return write_failed() || placing_.outcome != Placing::Outcome::placed; }
    const std::string& write_error() const { return write_error_; }  // the system's reason, or empty

    // Room for n bytes at the write position, to be filled and then
    // committed; lets a record writer format straight into the buffer.
    // Null when there is no memory for that much room: the file is then
    // failed ("Cannot allocate memory"), and nothing more is written.
    char* reserve(std::size_t n) {
        if (capacity_ - used_ < n && !make_room(n)) return nullptr;
        return buffer_.get() + used_;
    }
    void commit(std::size_t n) { used_ += n; }

    void put(char c) {
        if (char* room = reserve(1)) {
            *room = c;
            commit(1);
        }
    }
    void write(std::string_view bytes);

    // What has been written to an in-memory file.
    const std::string& contents() const { return contents_; }

private:
    bool make_room(std::size_t n);
    void drain();

    // What an end of the program, or a failure, says of the file: removed,
    // left as it was, or written in place.
    std::string removal_note() const;
    std::string in_place_note() const;

    NativeFile file_;
    bool in_memory_ = false;
    std::string name_;
    std::string write_error_;
    Placing placing_;
    PageBuffer<char> buffer_;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
    std::uint64_t written_ = 0;  // drained from the buffer
    std::string contents_;
};
