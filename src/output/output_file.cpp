// The buffered output file: a file written beside its name's and put in
// its place when closed, or written in place, or a string in memory; what
// an interrupt or a failed write leaves of it.

#include "output/output_file.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "phase_times.h"
#include "console/shown_name.h"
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

OpenResult OutputFile::open(OutputTarget target, InPlace in_place) {
    if (file_.is_open()) abandon();  // only close() puts a file in place
    close();
    write_error_.clear();
    placing_ = {};
    if (!target.error.empty()) return OpenResult::refused(target.error);
    // Had before anything is made on disk.
    if (!buffer_) {
        buffer_ = make_page_buffer<char>(kBufferSize);
        if (!buffer_) return {OpenResult::Outcome::no_memory, "Cannot allocate memory"};
        capacity_ = kBufferSize;
    }
    name_ = target.name;
    // Made and recorded as one step: an end of the program finds the file
    // to remove recorded from the moment it exists. Not so for a FIFO or a
    // device, whose open may wait (for a FIFO's reader) and makes nothing:
    // an end stays free to come while it waits.
    std::optional<interrupt::Held> held;
    if (target.kind != OutputTarget::Kind::stream) held.emplace();
    OpenResult opened = file_.open_for_writing(std::move(target), in_place);
    if (!opened) return opened;
    used_ = 0;
    written_ = 0;
    if (file_.staged()) {
        interrupt::remove_on_end(file_.folder_handle(), file_.lasting_name(), file_.identity(),
                                 "brunavel: interrupted; " + removal_note() + "\n", file_.handle());
    } else if (file_.in_place()) {
        interrupt::say_on_end("brunavel: interrupted; " + in_place_note() + "\n");
    }
    return opened;
}

void OutputFile::open_memory() {
    close();
    in_memory_ = true;
    write_error_.clear();
    placing_ = {};
    used_ = 0;
    written_ = 0;
    contents_.clear();
    if (!buffer_) {
        buffer_ = make_page_buffer<char>(kMemoryBufferSize);
        capacity_ = kMemoryBufferSize;
    }
}

std::string OutputFile::removal_note() const {
    return file_.replaces_existing() ? "removed the incomplete output; '" + shown_name(name_) + "' is left as it was"
                                     : "removed the incomplete output file '" + shown_name(name_) + "'";
}

std::string OutputFile::in_place_note() const {
    const std::string shown = shown_name(name_);
    return "'" + shown +
           "' was written in place: its earlier content is lost, and it holds only part of the conversion";
}

std::string OutputFile::changed_note(const std::string& name) {
    const std::string shown = shown_name(name);
    return "brunavel: '" + shown + "' changed after it was examined; nothing was written to it\n";
}

bool OutputFile::close() {
    if (!is_open()) return !failed();
    drain();
    if (file_.is_open()) {
        phase_times::Scope timed(phase_times::Phase::close);
        if (file_.staged() && !write_failed()) {
            placing_ = file_.put_in_place("brunavel: interrupted; '" + shown_name(name_) +
                                          "' holds the whole conversion already\n");
            if (placing_.outcome == Placing::Outcome::not_written) write_error_ = placing_.reason;
        } else {
            std::string error;
            if (!file_.close(error) && !write_failed()) write_error_ = error;
        }
        // What is left is the report's to say, or there is nothing to say.
        if (!failed()) interrupt::keep_on_end();
    }
    in_memory_ = false;
    return !failed();
}

std::string OutputFile::failure_report() {
    close();
    if (!failed()) return {};
    const std::string shown = shown_name(name_);
    const std::string name = "'" + shown + "'";
    std::string report;
    if (write_failed()) report = "brunavel: error writing " + name + ": " + write_error_ + "\n";
    if (!file_.staged()) {
        if (file_.in_place()) report += "brunavel: " + in_place_note() + "\n";
        interrupt::keep_on_end();
        return report;
    }
    std::string left_by;  // what stopped the staged file's removal
    bool removed = file_.remove_staged(left_by);
    interrupt::keep_on_end();
    const std::string left_in =
        removed ? std::string()
                : " is left in '" + shown_name(file_.staged_path()) + "', which cannot be removed: " + left_by + "\n";
    const std::string kept = file_.replaces_existing() ? "; " + name + " is left as it was" : std::string();
    switch (placing_.outcome) {
        case Placing::Outcome::placed:
        case Placing::Outcome::not_written:
            return report + "brunavel: " + (removed ? removal_note() + "\n" : "the incomplete output" + left_in);
        case Placing::Outcome::changed:
            return report + changed_note(name_) + "brunavel: " +
                   (removed ? "removed the whole conversion, which could not take its place\n"
                            : "the whole conversion" + left_in);
        case Placing::Outcome::refused:
            return report + "brunavel: the conversion is whole, but it could not be put in place as " + name + ": " +
                   placing_.reason + "\n" + "brunavel: " + (removed ? "removed it" + kept + "\n" : "it" + left_in);
    }
    return report;
}

void OutputFile::abandon() {
    if (file_.is_open()) {
        std::string ignored;
        file_.close(ignored);
        file_.remove_staged(ignored);
        interrupt::keep_on_end();
    }
    file_.close();
    in_memory_ = false;
    used_ = 0;
}

void OutputFile::write(std::string_view bytes) {
    if (char* room = reserve(bytes.size())) {
        std::memcpy(room, bytes.data(), bytes.size());
        commit(bytes.size());
    }
}

bool OutputFile::make_room(std::size_t n) {
    drain();
    if (capacity_ >= n) return true;
    std::size_t grown = std::max(n, 2 * capacity_);
    PageBuffer<char> larger = make_page_buffer<char>(grown);
    if (!larger) {
        if (!write_failed()) write_error_ = "Cannot allocate memory";
        return false;
    }
    buffer_ = std::move(larger);
    capacity_ = grown;
    return true;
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
    // Counted before the attempt, so bytes that fail to be written are included; emptying the
    // buffer even then lets callers carry on until close() reports it.
    written_ += used_;
    used_ = 0;
    phase_times::Scope timed(phase_times::Phase::write_calls);
    while (left > 0 && !write_failed()) {
        std::ptrdiff_t n = file_.write(p, left, write_error_);
        if (n <= 0) break;  // write_error_ says why
        // A write may take only part: with 1000 left and 600 taken, the next starts 600 further on
        // with 400.
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}
