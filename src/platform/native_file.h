#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/file_identity.h"

// A file of the system's, open for reading or being written: the system
// calls of both files behind one small interface. The input file and the
// output file keep their buffers above it. One half for each platform:
// native_file_linux.cpp, native_file_windows.cpp.
//
// An output that replaces a regular file, or takes a new name, is staged:
// written apart, beside the file it replaces, and put in that file's place
// only by put_in_place(), once it is whole. What the output question
// examined is held open from then on, and acted on through what is held:
// another user who swaps a name meanwhile does not make the program write
// or replace a file it did not examine.

// What an open came to, for the input file and the output file alike.
struct OpenResult {
    // changed: what was opened is not what the name was examined to be;
    // no_memory: not even for the file's buffer.
    enum class Outcome { opened, refused, changed, no_memory };
    Outcome outcome = Outcome::opened;
    std::string reason;  // refused: why, in the system's words or the program's own

    static OpenResult refused(std::string why) { return {Outcome::refused, std::move(why)}; }
    explicit operator bool() const { return outcome == Outcome::opened; }
};

// A file descriptor, or a HANDLE, that closes itself.
class NativeHandle {
public:
    using Value = std::intptr_t;
    static constexpr Value kNone = -1;

    NativeHandle() = default;
    explicit NativeHandle(Value value) : value_(value) {}
    NativeHandle(NativeHandle&& other) noexcept : value_(std::exchange(other.value_, kNone)) {}
    NativeHandle& operator=(NativeHandle&& other) noexcept {
        if (this != &other) {
            reset();
            value_ = std::exchange(other.value_, kNone);
        }
        return *this;
    }
    NativeHandle(const NativeHandle&) = delete;
    NativeHandle& operator=(const NativeHandle&) = delete;
    ~NativeHandle() { reset(); }

    bool valid() const { return value_ != kNone; }
    Value get() const { return value_; }
    Value release() { return std::exchange(value_, kNone); }
    void reset();  // closes it

private:
    Value value_ = kNone;
};

// What an output name leads to, found out without making or changing
// anything, so that every refusal of it is decided before anything is
// made.
struct OutputTarget {
    enum class Kind {
        missing,  // nothing there yet: a new file is made
        regular,  // an existing regular file
        stream,   // a FIFO, a terminal, a device, a pipe: written as it is
    };
    // What makes a name that could be examined unsafe to write.
    enum class Unsafe {
        none,
        changed,               // what was opened is not what the name was seen to be
        link_of_another_user,  // a link in a shared sticky folder, of neither this user nor the folder's owner
    };
    std::string name;    // as given
    std::string path;    // what is written or replaced: links followed
    std::string folder;  // where a file would be made beside it, as the user would name it
    Kind kind = Kind::missing;
    // A name of the system's own for an open descriptor (/proc/self/fd/N,
    // /dev/fd/N, /dev/stdout): written through it, as a rename cannot reach
    // what the descriptor writes to.
    bool descriptor = false;
    FileIdentity identity;         // of what exists
    std::string error;             // the system's reason that the name cannot be written at all, or empty
    Unsafe unsafe = Unsafe::none;  // with the link's name, for a link of another user's
    std::string unsafe_link;
    bool folder_writable = false;  // a file can be made in folder
    // regular: a new file may take its place. Not so in a folder that
    // cannot be written, in a sticky one (a shared temporary folder) over
    // another user's file, in one where names can only be added
    // (append-only), or over a file of more than one link, which would be
    // torn apart: such a file is written in place.
    bool replaceable = false;
    bool in_use = false;    // regular: held open by another program that lets nobody write it (Windows)
    bool terminal = false;  // the process's controlling terminal (/dev/tty), wherever it is named

    // What the examination holds open: the folder the file is in or is
    // made in (POSIX), the existing regular file, and the file's name in
    // that folder. Whatever is written, read or replaced is reached
    // through these, never through the name again.
    NativeHandle folder_handle;
    NativeHandle file_handle;
    std::string base;
    bool readable = false;       // file_handle can be read: the MicroDem check
    int descriptor_number = -1;  // a descriptor of the program's own that the name names
};

OutputTarget examine_output(const std::string& name);

// At most max of the first bytes of the existing regular file that target
// examined, read through what the examination holds; none when it cannot
// be read.
std::string first_bytes(const OutputTarget& target, std::size_t max);

// Whether an existing file that a new one cannot take the place of (see
// OutputTarget::replaceable, or what it has cannot all be carried over) is
// written in place instead. Never for a conversion that must not take the
// place of an existing file at all: that one is staged and thrown away.
enum class InPlace { allowed, never };

// What put_in_place() came to.
struct Placing {
    enum class Outcome {
        placed,
        not_written,  // the last of the data could not be made sure of (a flush or the close failed)
        changed,      // the name no longer leads to what the question examined
        refused,      // the system refused to give the whole file the name
    };
    Outcome outcome = Outcome::placed;
    std::string reason;  // the system's, for not_written and refused
};

class NativeFile {
public:
    using Handle = NativeHandle::Value;
    static constexpr Handle kNone = NativeHandle::kNone;

    NativeFile() = default;
    NativeFile(const NativeFile&) = delete;
    NativeFile& operator=(const NativeFile&) = delete;
    ~NativeFile();  // closes; a staged file left is the owner's to remove first

    bool is_open() const { return handle_ != kNone; }
    Handle handle() const { return handle_; }
    const FileIdentity& identity() const { return identity_; }

    // Opens name for reading; refused, with the system's reason, when it
    // does not open or is a directory.
    OpenResult open_for_reading(const std::string& name);
    // The size of a regular file as opened; none for a pipe or a device.
    std::optional<std::uint64_t> size() const { return size_; }
    // The bytes read, 0 at the end, or -1 with the system's reason in error.
    std::ptrdiff_t read(std::uint8_t* buffer, std::size_t size, std::string& error);

    // Opens what target leads to for writing, taking what the examination
    // holds: a new or existing regular file is staged, or written in place
    // where in_place allows it and it cannot be replaced; anything else is
    // written as it is, after checking that it is what was examined. A
    // staged file is the user's alone while it is written; once it is
    // whole, put_in_place gives it what the file it replaces has: its
    // owner, group, permission bits, ACL and extended attributes (on
    // Windows, its attributes and security). Refused, with the system's
    // reason, when it cannot be opened.
    OpenResult open_for_writing(OutputTarget&& target, InPlace in_place);
    // The bytes written, or -1 with the system's reason in error.
    std::ptrdiff_t write(const char* bytes, std::size_t size, std::string& error);

    bool staged() const { return staged_; }
    bool replaces_existing() const { return replaces_existing_; }  // a staged file over an existing one
    bool in_place() const { return in_place_; }  // an existing file written directly, its old content lost
    // The staged file's name, while it has one that would outlast the
    // process; empty while it has none (Linux's unnamed file) or its name
    // goes with it (Windows, a file marked for deletion until it is put in
    // place).
    std::string lasting_name() const { return unnamed_ ? std::string() : staged_name_; }
    // The folder that the staged file and its target are in, held open
    // (POSIX; kNone on Windows, where names are whole).
    Handle folder_handle() const { return folder_.get(); }
    // The staged file's name as the user would name it, for a message that
    // says where it is left.
    std::string staged_path() const;

    // Gives the whole staged file what the file it replaces has, closes it
    // and puts it in the place of its target: only over the file that was
    // examined, or into a name that is still free. Anything else leaves
    // the target as it is, and the staged file for remove_staged().
    // placed_note is what an end of the program says from the moment the
    // file is in place (platform/interrupt.h).
    Placing put_in_place(const std::string& placed_note);
    // Closes, without putting anything in place; false, with the system's
    // reason, when the close failed.
    bool close(std::string& error);
    // Closes, and forgets the file: what it was, and a staged file's name.
    void close();
    // Removes the staged file, after a failed put_in_place or close, if its
    // name still names it. True when it was removed (or it had no name);
    // false, with the system's reason, when it is still there.
    bool remove_staged(std::string& reason);

private:
    OpenResult open_as_it_is(OutputTarget& target);  // written directly, from its start
    // A step of put_in_place failed: the file is closed, and why told.
    Placing failed_to_place(Placing::Outcome outcome, std::string reason);

    Handle handle_ = kNone;
    FileIdentity identity_;
    std::optional<std::uint64_t> size_;
    bool staged_ = false;
    bool replaces_existing_ = false;
    bool in_place_ = false;
    bool unnamed_ = false;     // the staged file goes when it is closed, or the process ends
    std::string staged_name_;  // empty while the file has no name at all
    std::string target_path_;  // the file a staged one replaces, links followed
    // What the examination held, for putting the staged file in place: the
    // folder, the file it replaces (for what is carried over), and the name.
    NativeHandle folder_;
    NativeHandle replaced_;
    FileIdentity replaced_identity_;
    std::string base_;
};
