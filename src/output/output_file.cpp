// The buffered output file: a file written beside its name's and put in
// its place when closed, or written in place, or a string in memory; what
// an interrupt or a failed write leaves of it.

#include "output/output_file.h"

#include <algorithm>
#include <cstring>

#include "phase_times.h"
#include "platform/interrupt.h"

namespace {

constexpr std::size_t kMemoryBufferSize = 64 << 10;  // grows as needed

}  // namespace

OutputFile::~OutputFile() {
    if (file_.is_open()) {
        abandon();  // never put in place unless close() was asked for
    } else {
        close();
    }
}

OpenResult OutputFile::open(const OutputTarget& target, InPlace in_place) {
    if (file_.is_open()) abandon();  // only close() puts a file in place
    close();
    write_error_.clear();
    if (!target.error.empty()) return OpenResult::refused(target.error);
    // Had before anything is made on disk.
    if (!buffer_) {
        buffer_ = make_page_buffer<char>(kBufferSize);
        if (!buffer_) return {OpenResult::Outcome::no_memory, "Cannot allocate memory"};
        capacity_ = kBufferSize;
    }
    OpenResult opened = file_.open_for_writing(target, in_place);
    if (!opened) return opened;
    name_ = target.name;
    used_ = 0;
    written_ = 0;
    return opened;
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
    if (!file_.is_open() || !file_.staged()) return;
    interrupt::remove_on_end(file_.lasting_name(), file_.identity(), "brunavel: interrupted; " + removal_note() + "\n",
                             file_.handle());
}

std::string OutputFile::removal_note() const {
    return file_.replaces_existing() ? "removed the incomplete output; '" + name_ + "' is left as it was"
                                     : "removed the incomplete output file '" + name_ + "'";
}

bool OutputFile::close() {
    if (!is_open()) return !write_failed();
    drain();
    if (file_.is_open()) {
        phase_times::Scope timed(phase_times::Phase::close);
        std::string error;
        bool done = file_.staged() && !write_failed() ? file_.put_in_place(error) : file_.close(error);
        if (!done && !write_failed()) write_error_ = error;
        interrupt::keep_on_end();
    }
    in_memory_ = false;
    return !write_failed();
}

bool OutputFile::remove_incomplete() {
    close();
    return write_failed() && file_.remove_staged();
}

void OutputFile::abandon() {
    if (file_.is_open()) {
        std::string ignored;
        file_.close(ignored);
        file_.remove_staged();
        interrupt::keep_on_end();
    }
    file_.close();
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
        std::ptrdiff_t n = file_.write(p, left, write_error_);
        if (n <= 0) break;  // write_error_ says why
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}
