// The console's buffering, its reading of lines by the form of its input,
// the code page of an answer, and the line editor's and key wait's rules
// handed to the platform.

#include "console/console.h"

#include "console/shown_name.h"

#include "console/keys.h"
#include "platform/file_names.h"
#include "platform/folders.h"
#include "platform/line_editor.h"

namespace {

constexpr std::size_t kInputChunk = 4096;

std::string whole_key(unsigned char first, const std::function<int()>& next_byte) {
    return console_keys::whole_key(first, next_byte);
}

// What the POSIX line editor is given: the keys read whole, the sequences
// it does not bind dropped, the table's bindings, and the names of Tab.
const line_editor::Rules& editor_rules() {
    static const line_editor::Rules rules = [] {
        line_editor::Rules r{whole_key, console_keys::is_unbound_sequence, {}, completion::name_candidates};
        for (const console_keys::EditorKey& key : console_keys::kEditorKeys) {
            for (std::string_view sequence : key.sequences) {
                if (!sequence.empty()) r.bindings.push_back({sequence, key.command});
            }
        }
        return r;
    }();
    return rules;
}

// Whether the name that an answer gives exists: as the dialogue takes it,
// without the quotes of a pasted name.
bool answer_names_something(std::string answer) {
    unquote_pasted_name(answer);
    return !answer.empty() && name_exists(answer);
}

}  // namespace

Console::Console(int in, int out, int err) : in_(in), out_(out), err_(err) {}

Console Console::standard() { return Console(terminal::kInput, terminal::kOutput, terminal::kError); }

Console Console::scripted(std::string input) {
    Console console(kNone, kNone, kNone);
    console.decoder_.take(input, true, console.input_);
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
        terminal::write(out_, pending_);
    }
    pending_.clear();
}

void Console::error(std::string_view text) {
    flush();
    if (err_ == kNone) {
        written_->errors += text;
    } else {
        terminal::write(err_, text);
    }
}

void Console::error_rewrite_row(std::string_view text) {
    flush();
    if (err_ != kNone) terminal::rewrite_row(err_, text);
}

bool Console::refill() {
    if (input_ended_ || in_ == kNone) {
        input_ended_ = true;
        return false;
    }
    input_.erase(0, input_pos_);
    input_pos_ = 0;
    char chunk[kInputChunk];
    std::ptrdiff_t n =
        terminal::read(in_, chunk, sizeof chunk, [this](const std::string& typed) { return tab_.next(typed); });
    // At the end of input, or of a console that can no longer be read,
    // whatever was held back is taken as it is.
    std::size_t had = input_.size();
    decoder_.take(std::string_view(chunk, n > 0 ? static_cast<std::size_t>(n) : 0), n <= 0, input_);
    if (n <= 0) {
        input_ended_ = true;
        return input_.size() > had;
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

std::string Console::in_utf8(std::string line) {
    if (decoder_.form() != answer_text::Decoder::Form::bytes || answer_text::is_utf8(line)) return line;
    std::vector<std::string> readings = terminal::narrow_readings(line);
    if (readings.empty()) return line;
    return readings[answer_text::chosen_reading(readings, answer_names_something, code_page_found_)];
}

bool Console::read_line(std::string& line) {
    if (typed_ahead_) {
        line = std::move(*typed_ahead_);
        typed_ahead_.reset();
        write_line(shown_name(line));  // as a message shows a name: no escape sequence reaches the terminal
        flush();
        return true;
    }
    flush();
    line.clear();
    tab_ = {};
    if (in_ != kNone && out_ != kNone && input_pos_ == input_.size() && terminal::is_terminal(in_) &&
        terminal::is_terminal(out_)) {
        int edited = line_editor::edit_line(in_, out_, line, editor_rules());
        if (edited == 1) line = completion::with_home_expanded(line);
        if (edited >= 0) return edited == 1;
    }
    int c;
    while ((c = get()) >= 0 && c != '\n') line += static_cast<char>(c);
    if (c == '\n' && !line.empty() && line.back() == '\r') line.pop_back();
    line = in_utf8(std::move(line));
    return !line.empty() || c >= 0;
}

void Console::wait_key() {
    if (in_ != kNone && terminal::is_terminal(in_)) {
        terminal::wait_key(
            in_, [this] { flush(); }, whole_key);
        return;
    }
    flush();
    // A line end written the Windows way is one line end too.
    std::size_t line_end = peek() == '\r' && peek(1) == '\n' ? 2 : peek() == '\n' ? 1 : 0;
    input_pos_ += line_end;
}
