#include "input/input_file.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kBlockSize = 1 << 20;

std::int16_t decode_int16_le(std::uint8_t first, std::uint8_t second) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(first | second << 8));
}

}  // namespace

InputFile::InputFile() = default;

InputFile::~InputFile() { close(); }

bool InputFile::open(const char* name) {
    close();
    int fd;
    do {
        fd = ::open(name, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    if (!buffer_) buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(kBlockSize);
    fd_ = fd;
    return true;
}

void InputFile::open_memory(const unsigned char* data, std::size_t size) {
    close();
    in_memory_ = true;
    pos_ = data;
    end_ = data + size;
}

void InputFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    in_memory_ = false;
    at_end_ = false;
    read_error_ = 0;
    missing_bytes_ = 0;
    pos_ = end_ = nullptr;
}

bool InputFile::refill() {
    if (at_end_ || fd_ < 0) {
        at_end_ = true;
        return false;
    }
    ssize_t n;
    do {
        n = ::read(fd_, buffer_.get(), kBlockSize);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        if (n < 0) read_error_ = errno;
        at_end_ = true;
        return false;
    }
    pos_ = buffer_.get();
    end_ = pos_ + n;
    return true;
}

void InputFile::read_int16_le(std::int16_t* out, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        std::size_t whole = std::min(count - done, static_cast<std::size_t>(end_ - pos_) / 2);
        if (whole > 0) {
            if constexpr (std::endian::native == std::endian::little) {
                std::copy_n(pos_, 2 * whole, reinterpret_cast<std::uint8_t*>(out + done));
            } else {
                for (std::size_t k = 0; k < whole; ++k) {
                    out[done + k] = decode_int16_le(pos_[2 * k], pos_[2 * k + 1]);
                }
            }
            pos_ += 2 * whole;
            done += whole;
            continue;
        }
        if (pos_ == end_ && !refill()) {
            // The rest of the grid lies past the end: every missing value is 0xFF 0xFF.
            missing_bytes_ += 2 * static_cast<std::uint64_t>(count - done);
            std::fill(out + done, out + count, static_cast<std::int16_t>(-1));
            return;
        }
        if (end_ - pos_ == 1) {
            // A value split across two blocks, or the file's last byte.
            std::uint8_t first = *pos_++;
            out[done++] = decode_int16_le(first, get());
        }
    }
}
