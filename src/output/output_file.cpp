#include "output/output_file.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/names.h"
#include "platform/phase_times.h"

namespace {

constexpr std::size_t kBufferSize = 4 << 20;
constexpr std::size_t kMemoryBufferSize = 64 << 10;  // grows as needed

}  // namespace

// The second buffer and the thread that writes it. pending is the count
// of its bytes still to be written, 0 when the thread waits for more.
struct OutputFile::Writer {
    std::mutex lock;
    std::condition_variable changed;
    PageBuffer<char> buffer;
    std::size_t capacity = 0;
    std::size_t pending = 0;
    bool stopping = false;
    std::thread thread;
};

OutputFile::OutputFile() = default;

OutputFile::~OutputFile() { close(); }

OutputFile::Opened OutputFile::open(const std::string& name, const FileIdentity& not_this) {
    close();
    write_error_.clear();
    failed_ = false;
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
    failed_ = false;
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
    finish_writer();
    drain();
    if (native_ != kNoFile) {
        phase_times::Scope timed(phase_times::Phase::close);
        if (!close_native()) failed_ = true;  // write_error_ says why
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
    if (in_memory_ || (!writer_ && !start_writer())) {
        drain();
    } else {
        // The full buffer goes to the writer once it has written the one
        // before; its empty one comes back.
        Writer& w = *writer_;
        std::unique_lock<std::mutex> held(w.lock);
        {
            phase_times::Scope timed(phase_times::Phase::writer_wait);
            w.changed.wait(held, [&] { return w.pending == 0; });
        }
        std::swap(buffer_, w.buffer);
        std::swap(capacity_, w.capacity);
        w.pending = used_;
        written_ += used_;
        used_ = 0;
        w.changed.notify_all();
    }
    if (capacity_ < n) {
        capacity_ = std::max(n, 2 * capacity_);
        buffer_ = make_page_buffer<char>(capacity_);
    }
}

bool OutputFile::start_writer() {
    auto w = std::make_unique<Writer>();
    w->buffer = make_page_buffer<char>(capacity_);
    w->capacity = capacity_;
    try {
        w->thread = std::thread([this, writer = w.get()] { write_on_thread(*writer); });
    } catch (const std::system_error&) {
        return false;  // no thread to be had: every buffer is written here
    }
    writer_ = std::move(w);
    return true;
}

void OutputFile::write_on_thread(Writer& w) {
    quiet_writer_thread();
    std::unique_lock<std::mutex> held(w.lock);
    for (;;) {
        w.changed.wait(held, [&] { return w.pending > 0 || w.stopping; });
        if (w.pending == 0) return;  // stopping, with all written
        held.unlock();
        write_out(w.buffer.get(), w.pending);
        held.lock();
        w.pending = 0;
        w.changed.notify_all();
    }
}

void OutputFile::finish_writer() {
    if (!writer_) return;
    {
        std::lock_guard<std::mutex> held(writer_->lock);
        writer_->stopping = true;
        writer_->changed.notify_all();
    }
    writer_->thread.join();  // after the last buffer handed over is written
    writer_.reset();
}

void OutputFile::drain() {
    if (in_memory_) {
        contents_.append(buffer_.get(), used_);
        written_ += used_;
        used_ = 0;
        return;
    }
    std::size_t count = used_;
    written_ += used_;
    used_ = 0;
    write_out(buffer_.get(), count);
}

void OutputFile::write_out(const char* bytes, std::size_t size) {
    phase_times::Scope timed(phase_times::Phase::write_calls);
    while (size > 0 && !write_failed()) {
        std::ptrdiff_t n = write_native(bytes, size);
        if (n <= 0) {
            failed_.store(true, std::memory_order_release);  // after write_error_ was set
            break;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
}
