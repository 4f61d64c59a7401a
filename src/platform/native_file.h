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
// only by put_in_place(), once it is whole.

// What an open came to, for the input file and the output file alike.
struct OpenResult {
    enum class Outcome { opened, refused, no_memory };  // no_memory: not even for the file's buffer
    Outcome outcome = Outcome::opened;
    std::string reason;  // refused: why, in the system's words or the program's own

    static OpenResult refused(std::string why) { return {Outcome::refused, std::move(why)}; }
    explicit operator bool() const { return outcome == Outcome::opened; }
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
    bool folder_writable = false;  // a file can be made in folder
    // regular: a new file may take its place. Not so in a folder that
    // cannot be written, in a sticky one (a shared temporary folder) over
    // another user's file, or over a file of more than one link, which
    // would be torn apart: such a file is written in place.
    bool replaceable = false;
    bool in_use = false;  // regular: held open by another program that lets nobody write it (Windows)
};

OutputTarget examine_output(const std::string& name);

// Whether an existing file that a new one cannot take the place of (see
// OutputTarget::replaceable, or what it has cannot all be carried over) is
// written in place instead. Never for a conversion that must not take the
// place of an existing file at all: that one is staged and thrown away.
enum class InPlace { allowed, never };

class NativeFile {
public:
    using Handle = std::intptr_t;  // a file descriptor, or a HANDLE
    static constexpr Handle kNone = -1;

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

    // Opens what target leads to for writing: a new or existing regular
    // file is staged, or written in place where in_place allows it and it
    // cannot be replaced; anything else is written as it is. A staged file
    // takes what the file it replaces has: its owner, group, permission
    // bits, ACL and extended attributes (on Windows, its attributes and
    // security, as it is put in place). Refused, with the system's reason,
    // when it cannot be opened.
    OpenResult open_for_writing(const OutputTarget& target, InPlace in_place);
    // The bytes written, or -1 with the system's reason in error.
    std::ptrdiff_t write(const char* bytes, std::size_t size, std::string& error);

    bool staged() const { return staged_; }
    bool replaces_existing() const { return replaces_existing_; }  // a staged file over an existing one
    // The staged file's name, while it has one that would outlast the
    // process; empty while it has none (Linux's unnamed file) or its name
    // goes with it (Windows, a file marked for deletion until it is put in
    // place).
    std::string lasting_name() const { return unnamed_ ? std::string() : staged_name_; }

    // Closes the staged file and puts it in the place of its target. False,
    // with the system's reason in error, when either step failed: the
    // target is then left as it was.
    bool put_in_place(std::string& error);
    // Closes, without putting anything in place; false, with the system's
    // reason, when the close failed.
    bool close(std::string& error);
    // Closes, and forgets the file: what it was, and a staged file's name.
    void close();
    // Removes the staged file, after a failed put_in_place or close, if its
    // name still names it. True when it was removed.
    bool remove_staged();

private:
    OpenResult open_as_it_is(const std::string& path);  // written directly, from its start
    // A step of put_in_place failed for reason: the file is closed, and
    // the reason given in error.
    bool failed_to_place(std::string reason, std::string& error);

    Handle handle_ = kNone;
    FileIdentity identity_;
    std::optional<std::uint64_t> size_;
    bool staged_ = false;
    bool replaces_existing_ = false;
    bool unnamed_ = false;     // the staged file goes when it is closed, or the process ends
    std::string staged_name_;  // empty while the file has no name at all
    std::string target_path_;  // the file a staged one replaces, links followed
};
