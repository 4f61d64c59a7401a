#include "platform/console.h"

namespace {

constexpr std::size_t kInputChunk = 4096;

}  // namespace

Console::Console(int in, int out, int err, std::string input)
    : in_(in), out_(out), err_(err), input_(std::move(input)) {}

Console Console::standard() { return Console(kIn, kOut, kErr, {}); }

Console Console::scripted(std::string input) { return Console(kNone, kNone, kNone, std::move(input)); }

Console::~Console() {
    if (written_ != nullptr) flush();  // a console moved from has nothing to write
}

void Console::write(std::string_view text) { pending_ += text; }

void Console::write_line(std::string_view text) {
    pending_ += text;
    pending_ += '\n';
}

void Console::flush() {
    if (pending_.empty()) return;
    if (out_ == kNone) {
        written_->transcript += pending_;
    } else {
        write_native(out_, pending_);
    }
    pending_.clear();
}

void Console::error(std::string_view text) {
    flush();
    if (err_ == kNone) {
        written_->errors += text;
    } else {
        write_native(err_, text);
    }
}

void Console::error_rewrite_row(std::string_view text) {
    flush();
    if (err_ != kNone) rewrite_row_native(err_, text);
}

bool Console::refill() {
    if (input_ended_ || in_ == kNone) {
        input_ended_ = true;
        return false;
    }
    input_.erase(0, input_pos_);
    input_pos_ = 0;
    std::size_t old_size = input_.size();
    input_.resize(old_size + kInputChunk);
    std::ptrdiff_t n = read_native(in_, input_.data() + old_size, kInputChunk);
    input_.resize(old_size + (n > 0 ? static_cast<std::size_t>(n) : 0));
    if (n <= 0) {
        input_ended_ = true;  // end of input, or a console that can no longer be read
        return false;
    }
    return true;
}

int Console::peek(std::size_t ahead) {
    while (input_.size() - input_pos_ <= ahead) {
        if (!refill()) return -1;
    }
    return static_cast<unsigned char>(input_[input_pos_ + ahead]);
}

int Console::get() {
    int c = peek();
    if (c >= 0) ++input_pos_;
    return c;
}

bool Console::read_line(std::string& line) {
    if (typed_ahead_) {
        line = std::move(*typed_ahead_);
        typed_ahead_.reset();
        write_line(line);
        flush();
        return true;
    }
    flush();
    line.clear();
    if (in_ != kNone && out_ != kNone && input_pos_ == input_.size() && is_terminal(in_) && is_terminal(out_)) {
        int edited = edit_line(line);
        if (edited >= 0) return edited == 1;
    }
    int c;
    while ((c = get()) >= 0 && c != '\n') line += static_cast<char>(c);
    if (c == '\n' && !line.empty() && line.back() == '\r') line.pop_back();
    return !line.empty() || c >= 0;
}

void Console::wait_key() {
    if (in_ != kNone && is_terminal(in_)) {
        wait_terminal_key();
        return;
    }
    flush();
    // A line end written the Windows way is one line end too.
    std::size_t line_end = peek() == '\r' && peek(1) == '\n' ? 2 : peek() == '\n' ? 1 : 0;
    input_pos_ += line_end;
}
