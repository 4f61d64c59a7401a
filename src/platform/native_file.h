#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/file_identity.h"

// A file of the system's, open for reading or being written: the system
// calls of both files behind one small interface. The input file and the
// output file keep their buffers above it. One half for each platform:
// native_file_posix.cpp, native_file_windows.cpp.
//
// An output that replaces a regular file, or takes a new name, is staged:
// written apart, beside the file it replaces, and put in that file's place
// only by put_in_place(), once it is whole.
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

    // Opens name for reading. False, with the system's reason in error,
    // when it does not open or is a directory.
    bool open_for_reading(const std::string& name, std::string& error);
    // The size of a regular file as opened; none for a pipe or a device.
    std::optional<std::uint64_t> size() const { return size_; }
    // The bytes read, 0 at the end, or -1 with the system's reason in error.
    std::ptrdiff_t read(std::uint8_t* buffer, std::size_t size, std::string& error);

    enum class WriteOpen { opened, failed, is_input };
    // Opens name for writing, unless it is the same file as not_this.
    WriteOpen open_for_writing(const std::string& name, const FileIdentity& not_this, std::string& error);
    // The bytes written, or -1 with the system's reason in error.
    std::ptrdiff_t write(const char* bytes, std::size_t size, std::string& error);

    bool staged() const { return staged_; }
    bool replaces_existing() const { return replaces_existing_; }  // a staged file over an existing one
    // The staged file's name.
    const std::string& staged_name() const { return staged_name_; }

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
    Handle handle_ = kNone;
    FileIdentity identity_;
    std::optional<std::uint64_t> size_;
    bool staged_ = false;
    bool replaces_existing_ = false;
    std::string staged_name_;
    std::string target_path_;  // the file a staged one replaces, links followed
};
