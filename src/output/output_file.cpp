#include "output/output_file.h"

#include <algorithm>
#include <cstring>

#include "phase_times.h"
#include "platform/interrupt.h"
#include "platform/names.h"

namespace {

constexpr std::size_t kMemoryBufferSize = 64 << 10;  // grows as needed

}  // namespace

OutputFile::OutputFile() = default;

OutputFile::~OutputFile() {
    if (native_ != kNoFile) {
        abandon();  // never put in place unless close() was asked for
    } else {
        close();
    }
}

OutputFile::Opened OutputFile::open(const std::string& name, const FileIdentity& not_this) {
    if (native_ != kNoFile) abandon();  // only close() puts a file in place
    close();
    write_error_.clear();
    staged_ = replaces_existing_ = false;
    open_error_ = unopenable_name_reason(name);
    if (!open_error_.empty()) return Opened::no;
    // Had before anything is made on disk.
    if (!buffer_) {
        buffer_ = make_page_buffer<char>(kBufferSize);
        if (!buffer_) return Opened::no_memory;
        capacity_ = kBufferSize;
    }
    Opened opened = open_native(name, not_this);
    if (opened != Opened::yes) return opened;
    name_ = name;
    used_ = 0;
    written_ = 0;
    return Opened::yes;
}

void OutputFile::open_memory() {
    close();
    in_memory_ = true;
    write_error_.clear();
    used_ = 0;
    written_ = 0;
    contents_.clear();
    if (!buffer_) {
        buffer_ = make_page_buffer<char>(kMemoryBufferSize);
        capacity_ = kMemoryBufferSize;
    }
}

void OutputFile::remove_if_interrupted() {
    if (native_ == kNoFile || !staged_) return;
    interrupt::remove_on_end(staged_path_, identity_, "brunavel: interrupted; " + removal_note() + "\n", native_);
}

std::string OutputFile::removal_note() const {
    return replaces_existing_ ? "removed the incomplete output; '" + name_ + "' is left as it was"
                              : "removed the incomplete output file '" + name_ + "'";
}

bool OutputFile::close() {
    if (!is_open()) return !write_failed();
    drain();
    if (native_ != kNoFile) {
        phase_times::Scope timed(phase_times::Phase::close);
        close_native();  // sets write_error_ when it fails
        native_ = kNoFile;
        if (staged_ && !write_failed()) place_native();
        interrupt::keep_on_end();
    }
    in_memory_ = false;
    return !write_failed();
}

bool OutputFile::remove_incomplete() {
    close();
    bool removed = staged_ && write_failed() && remove_native();
    staged_ = false;
    return removed;
}

void OutputFile::abandon() {
    if (native_ != kNoFile) {
        close_native();
        native_ = kNoFile;
        if (staged_) remove_native();
        interrupt::keep_on_end();
    }
    staged_ = false;
    in_memory_ = false;
    used_ = 0;
}

void OutputFile::write(std::string_view bytes) {
    std::memcpy(reserve(bytes.size()), bytes.data(), bytes.size());
    commit(bytes.size());
}

void OutputFile::make_room(std::size_t n) {
    drain();
    if (capacity_ < n) {
        capacity_ = std::max(n, 2 * capacity_);
        buffer_ = make_page_buffer<char>(capacity_);
    }
}

void OutputFile::drain() {
    if (in_memory_) {
        contents_.append(buffer_.get(), used_);
        written_ += used_;
        used_ = 0;
        return;
    }
    const char* p = buffer_.get();
    std::size_t left = used_;
    written_ += used_;
    used_ = 0;
    phase_times::Scope timed(phase_times::Phase::write_calls);
    while (left > 0 && !write_failed()) {
        std::ptrdiff_t n = write_native(p, left);
        if (n <= 0) break;  // write_error_ says why
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}
