/*
 * Buffers both directions of a text dialogue over either native streams or an in-memory script.
 * Output gathers in pending_ until flush, which the error calls and the reads run first so that
 * prompts and messages keep their order. Input goes from refill through take, which settles the
 * encoding from the first bytes and appends UTF-8 or plain bytes to input_; peek and get then
 * consume it at input_pos_. A stream number of kNone sends output to the shared record instead,
 * and stops reading.
 */
#include "platform/console.h"

namespace {

constexpr std::size_t kInputChunk = 4096;

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr char32_t kReplacement = 0xFFFD;  // what stands for a UTF-16 unit without its pair

bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The leading byte carries the sequence length and the top bits, each later byte six more: 0x20AC
// becomes E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
    auto byte = [&](char32_t value) { out += static_cast<char>(value); };
    if (c < 0x80) {
        byte(c);
    } else if (c < 0x800) {
        byte(0xC0 | c >> 6);
        byte(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        byte(0xE0 | c >> 12);
        byte(0x80 | (c >> 6 & 0x3F));
        byte(0x80 | (c & 0x3F));
    } else {
        byte(0xF0 | c >> 18);
        byte(0x80 | (c >> 12 & 0x3F));
        byte(0x80 | (c >> 6 & 0x3F));
        byte(0x80 | (c & 0x3F));
    }
}

// Appends the UTF-16LE units of bytes to out in UTF-8 and takes them from
// bytes. An unfinished unit or pair at the end is left in bytes, unless
// ended: then it stands for a character that cannot be read.
void utf16le_to_utf8(std::string& bytes, bool ended, std::string& out) {
    std::size_t at = 0;
    auto unit = [&](std::size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1])
                                                                                << 8);
    };
    while (bytes.size() - at >= 2) {
        char32_t first = unit(at);
        if (!is_high_surrogate(first)) {
            append_utf8(out, is_low_surrogate(first) ? kReplacement : first);
            at += 2;
        } else if (bytes.size() - at < 4) {
            // The second half may come with the next read, so the high unit stays in bytes until
            // then.
            if (!ended) break;
            append_utf8(out, kReplacement);
            at += 2;
        } else if (char32_t second = unit(at + 2); is_low_surrogate(second)) {
            // Each half gives ten bits: D83D DE00 is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            append_utf8(out, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
            at += 4;
        } else {
            // Only the high unit is consumed; the one after it may be a character or start a pair,
            // so the loop looks at it again.
            append_utf8(out, kReplacement);
            at += 2;
        }
    }
    if (ended && at < bytes.size()) {  // an odd byte at the end
        append_utf8(out, kReplacement);
        at = bytes.size();
    }
    bytes.erase(0, at);
}

}  // namespace

Console::Console(int in, int out, int err) : in_(in), out_(out), err_(err) {}

Console Console::standard() { return Console(kIn, kOut, kErr); }

Console Console::scripted(std::string input) {
    Console console(kNone, kNone, kNone);
    // Passing true decodes the whole script now, since refill never reads for a kNone input.
    console.take(input, true);
    return console;
}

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

// A script keeps no record of rewritten rows, though its pending output is still flushed.
void Console::error_rewrite_row(std::string_view text) {
    flush();
    if (err_ != kNone) rewrite_row_native(err_, text);
}

// True means that reading may go on, not that input_ grew: a chunk may hold only part of a mark or
// of a UTF-16 pair. That is why peek calls this in a loop.
bool Console::refill() {
    if (input_ended_ || in_ == kNone) {
        input_ended_ = true;
        return false;
    }
    input_.erase(0, input_pos_);
    input_pos_ = 0;
    char chunk[kInputChunk];
    std::ptrdiff_t n = read_native(in_, chunk, sizeof chunk);
    // At the end of input, or of a console that can no longer be read,
    // whatever was held back is taken as it is.
    std::size_t had = input_.size();
    take(std::string_view(chunk, n > 0 ? static_cast<std::size_t>(n) : 0), n <= 0);
    if (n <= 0) {
        input_ended_ = true;
        return input_.size() > had;
    }
    return true;
}

void Console::take(std::string_view bytes, bool ended) {
    undecoded_ += bytes;
    if (input_form_ == InputForm::unknown) {
        bool may_be_a_mark = kUtf8Mark.starts_with(undecoded_) || kUtf16LeMark.starts_with(undecoded_);
        // A lone EF waits for more bytes. FF FE waits too, being shorter than three bytes, and the
        // next byte or the end of input settles it.
        if (may_be_a_mark && undecoded_.size() < kUtf8Mark.size() && !ended) return;
        input_form_ = InputForm::bytes;
        if (undecoded_.starts_with(kUtf8Mark)) {
            undecoded_.erase(0, kUtf8Mark.size());
        } else if (undecoded_.starts_with(kUtf16LeMark)) {
            undecoded_.erase(0, kUtf16LeMark.size());
            input_form_ = InputForm::utf16le;
        }
    }
    if (input_form_ == InputForm::utf16le) {
        utf16le_to_utf8(undecoded_, ended, input_);
    } else {
        input_ += undecoded_;
        undecoded_.clear();
    }
}

int Console::peek(std::size_t ahead) {
    while (input_.size() - input_pos_ <= ahead) {
        if (!refill()) return -1;
    }
    // The cast keeps byte 0xFF at 255, distinct from the -1 that means end of input.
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
    // The editor reads the terminal directly, so it is used only when input_ has no unread
    // characters; otherwise those would be overtaken by newer typing.
    if (in_ != kNone && out_ != kNone && input_pos_ == input_.size() && is_terminal(in_) && is_terminal(out_)) {
        int edited = edit_line(line);
        if (edited >= 0) return edited == 1;
    }
    int c;
    while ((c = get()) >= 0 && c != '\n') line += static_cast<char>(c);
    if (c == '\n' && !line.empty() && line.back() == '\r') line.pop_back();
    // An empty line ended by LF counts as a line, and so does a last line without one.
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
    // Added only after the peeks, because a refill inside them resets input_pos_.
    input_pos_ += line_end;
}
