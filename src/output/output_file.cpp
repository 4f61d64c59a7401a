#include "output/output_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::size_t kBufferSize = 4 << 20;
constexpr std::size_t kMemoryBufferSize = 64 << 10;  // grows as needed
constexpr mode_t kCreateMode = 0666;  // less the umask

}  // namespace

OutputFile::OutputFile() = default;

OutputFile::~OutputFile() { close(); }

bool OutputFile::open(const char* name) {
    close();
    int fd;
    do {
        fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kCreateMode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    fd_ = fd;
    error_ = 0;
    used_ = 0;
    if (!buffer_) {
        buffer_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
        capacity_ = kBufferSize;
    }
    return true;
}

void OutputFile::open_memory() {
    close();
    in_memory_ = true;
    error_ = 0;
    used_ = 0;
    contents_.clear();
    if (!buffer_) {
        buffer_ = std::make_unique_for_overwrite<char[]>(kMemoryBufferSize);
        capacity_ = kMemoryBufferSize;
    }
}

bool OutputFile::close() {
    if (!is_open()) return !failed();
    drain();
    if (fd_ >= 0 && ::close(fd_) != 0 && error_ == 0) error_ = errno;
    fd_ = -1;
    in_memory_ = false;
    return !failed();
}

void OutputFile::write(std::string_view bytes) {
    std::memcpy(reserve(bytes.size()), bytes.data(), bytes.size());
    commit(bytes.size());
}

void OutputFile::make_room(std::size_t n) {
    drain();
    if (capacity_ < n) {
        capacity_ = std::max(n, 2 * capacity_);
        buffer_ = std::make_unique_for_overwrite<char[]>(capacity_);
    }
}

void OutputFile::drain() {
    if (in_memory_) {
        contents_.append(buffer_.get(), used_);
        used_ = 0;
        return;
    }
    const char* p = buffer_.get();
    std::size_t left = used_;
    used_ = 0;
    while (left > 0 && !failed()) {
        ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            error_ = errno;
        } else if (n == 0) {
            error_ = EIO;
        } else {
            p += n;
            left -= static_cast<std::size_t>(n);
        }
    }
}
