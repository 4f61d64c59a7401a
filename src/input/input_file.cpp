// The buffered input file, read from disk or from memory: single bytes,
// and the grid's 16-bit little-endian values decoded a block at a time.

#include "input/input_file.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "phase_times.h"
#include "platform/file_names.h"

namespace {

// The bytes are joined as unsigned and only then reinterpreted as signed: 0xFE, 0xFF gives 0xFFFE,
// which is -2.
std::int16_t decode_int16_le(std::uint8_t first, std::uint8_t second) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(first | second << 8));
}

}  // namespace

OpenResult InputFile::open(const std::string& name) {
    close();
    std::string unopenable = unopenable_name_reason(name);
    if (!unopenable.empty()) return OpenResult::refused(unopenable);
    // close() keeps the buffer, so a later open reuses it.
    if (!buffer_) buffer_ = make_page_buffer<std::uint8_t>(kBlockSize);
    if (!buffer_) return {OpenResult::Outcome::no_memory, "Cannot allocate memory"};
    return file_.open_for_reading(name);
}

// The bytes are not copied, so data must outlive the reading. They act as one block: with file_
// closed, refill() at their end only sets at_end_.
void InputFile::open_memory(const unsigned char* data, std::size_t size) {
    close();
    in_memory_ = true;
    memory_size_ = size;
    pos_ = data;
    end_ = data + size;
}

void InputFile::close() {
    file_.close();
    in_memory_ = false;
    at_end_ = false;
    read_error_.clear();
    // This also empties start(), whose length comes from this count.
    bytes_read_ = 0;
    missing_bytes_ = 0;
    pos_ = end_ = nullptr;
}

// Call only when pos_ has reached end_, since a new block overwrites the old one. Once it fails,
// at_end_ stops further read calls until close().
bool InputFile::refill() {
    if (at_end_ || !file_.is_open()) {
        at_end_ = true;
        return false;
    }
    std::ptrdiff_t n = 0;
    {
        phase_times::Scope timed(phase_times::Phase::read_calls);
        n = file_.read(buffer_.get(), kBlockSize, read_error_);
    }
    if (n <= 0) {
        at_end_ = true;
        return false;
    }
    pos_ = buffer_.get();
    end_ = pos_ + n;
    return true;
}

std::size_t InputFile::read_int16_le(std::int16_t* out, std::size_t count) {
    phase_times::Scope timed(phase_times::Phase::read);
    std::size_t done = 0;
    std::uint64_t half_value = 0;  // 1 when the file ends inside a value
    while (done < count) {
        // With 5 bytes left in the block and 10 values wanted, whole is 2 and one byte stays for
        // the split case below.
        std::size_t whole = std::min(count - done, static_cast<std::size_t>(end_ - pos_) / 2);
        if (whole > 0) {
            if constexpr (std::endian::native == std::endian::little) {
                std::memcpy(out + done, pos_, 2 * whole);
            } else {
                for (std::size_t k = 0; k < whole; ++k) {
                    out[done + k] = decode_int16_le(pos_[2 * k], pos_[2 * k + 1]);
                }
            }
            pos_ += 2 * whole;
            bytes_read_ += 2 * whole;
            done += whole;
            continue;
        }
        if (pos_ == end_ && !refill()) break;
        if (end_ - pos_ == 1) {
            // A value split across two blocks, or the file's last byte.
            std::uint8_t first = get();
            // Refilling here, not inside get(), keeps a missing second byte from being decoded as
            // 0xFF.
            if (pos_ == end_ && !refill()) {
                half_value = 1;
                break;
            }
            out[done++] = decode_int16_le(first, get());
        }
    }
    // For 4 values wanted from 5 bytes, done is 2 and half_value 1, so 2 * 2 - 1 = 3 bytes are
    // missing.
    missing_bytes_ += 2 * static_cast<std::uint64_t>(count - done) - half_value;
    return done;
}
