#include "output/output_file.h"

#include <algorithm>
#include <cstring>

#include "phase_times.h"
#include "platform/names.h"

namespace {

constexpr std::size_t kBufferSize = 4 << 20;
constexpr std::size_t kMemoryBufferSize = 64 << 10;  // grows as needed

}  // namespace

OutputFile::OutputFile() = default;

OutputFile::~OutputFile() { close(); }

OutputFile::Opened OutputFile::open(const std::string& name, const FileIdentity& not_this) {
    close();
    write_error_.clear();
    open_error_ = unopenable_name_reason(name);
    if (!open_error_.empty()) return Opened::no;
    Opened opened = open_native(name, not_this);
    if (opened != Opened::yes) return opened;
    name_ = name;
    used_ = 0;
    written_ = 0;
    if (!buffer_) {
        buffer_ = make_page_buffer<char>(kBufferSize);
        capacity_ = kBufferSize;
    }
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
    if (native_ != kNoFile && regular_) arm_interrupt_removal();
}

bool OutputFile::close() {
    if (!is_open()) return !write_failed();
    drain();
    if (native_ != kNoFile) {
        phase_times::Scope timed(phase_times::Phase::close);
        close_native();  // sets write_error_ when it fails
        native_ = kNoFile;
        disarm_interrupt_removal();
    }
    in_memory_ = false;
    return !write_failed();
}

bool OutputFile::remove_incomplete() {
    close();
    bool removed = regular_ && remove_native();
    regular_ = false;
    return removed;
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
