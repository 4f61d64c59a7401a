#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/answer_text.h"
#include "console/completion.h"
#include "platform/file_identity.h"
#include "platform/terminal.h"

// The text console of the dialogue: write text, read one typed line, wait
// for a key. It is either the process's standard input and output, or a
// script held in memory whose output is kept (tests).
//
// Here are the console's rules: its buffering, the reading of lines, the
// form of its input and the code page of an answer, the keys and names of
// the line editor; the system calls they stand on are the platform's
// (platform/terminal.h, platform/line_editor.h).
class Console {
public:
    static Console standard();
    static Console scripted(std::string input);

    Console(Console&&) noexcept = default;
    Console& operator=(Console&&) noexcept = default;
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;
    ~Console();

    void write(std::string_view text);
    void write_line(std::string_view text);
    void flush();

    // A message on standard error; whatever standard output holds is
    // flushed first, so the two streams stay in order on a terminal.
    void error(std::string_view text);
    bool error_is_terminal() const { return err_ != kNone && terminal::is_terminal(err_); }

    // True when the console is a window that the system opened for this
    // program alone (it was started from Explorer), which closes when the
    // program ends.
    bool closes_with_program() const { return in_ != kNone && terminal::is_terminal(in_) && terminal::window_is_own(); }

    // The width in columns of the terminal that standard error shows on,
    // asked anew each time (it may be resized at any moment); 0 when not
    // known.
    int error_columns() const { return err_ == kNone ? 0 : terminal::columns(err_); }

    // The file that standard output writes to, when the console is the
    // process's own: an output file that is the same file would take the
    // dialogue into it. Unknown for a script.
    FileIdentity output_identity() const { return out_ == kNone ? FileIdentity{} : terminal::identity(out_); }
    // The same of standard input, where the answers are read.
    FileIdentity input_identity() const { return in_ == kNone ? FileIdentity{} : terminal::identity(in_); }

    // Rewrites the cursor's row on standard error's terminal: back to its
    // start, the text, and the rest of the row erased. The cursor never
    // leaves the row, so nothing above it is touched.
    void error_rewrite_row(std::string_view text);

    // Takes one whole line, of any length, into line; the line end is
    // taken too, and is not part of the line. A CR right before the line
    // end belongs to the line end. Returns false only when the input had
    // ended before any character.
    //
    // Input that begins with a UTF-8 byte order mark is read without it;
    // input that begins with the UTF-16LE or UTF-16BE one is read in that
    // form, and its lines given in UTF-8. A line of other input that is
    // not UTF-8 is given in UTF-8 from the system's code pages where it
    // has them (Windows): in the first in which it names an existing file
    // or, for a new name, folder (answer_text::chosen_reading). A line
    // typed at a POSIX terminal is edited there, and a leading ~ expanded.
    bool read_line(std::string& line);

    // A line that the next read_line takes as if it had been typed: it is
    // shown after the question, as typing would echo it, and nothing is
    // read (a name given on the command line).
    void type_ahead(std::string line) { typed_ahead_ = std::move(line); }

    // On a terminal: one key, without echo. Otherwise: a waiting line end
    // (LF, or CR LF) is taken, anything else is left alone, and end of input
    // returns at once.
    void wait_key();

    // Scripted consoles keep what was written, standard output and standard
    // error apart, in a record that may outlive the console: a test that
    // hands the console to a converter reads it after the converter's
    // closing dialogue.
    struct Written {
        std::string transcript;
        std::string errors;
    };
    std::shared_ptr<const Written> written() const { return written_; }
    const std::string& transcript() const { return written_->transcript; }
    const std::string& errors() const { return written_->errors; }

private:
    // The standard streams by number (terminal::kInput...), or kNone for the script.
    static constexpr int kNone = -1;

    Console(int in, int out, int err);

    int peek(std::size_t ahead = 0);  // the input character so far ahead, or -1 past the end of input
    int get();
    bool refill();
    // A line of input read as bytes, in UTF-8.
    std::string in_utf8(std::string line);

    int in_;
    int out_;
    int err_;
    std::string input_;
    std::size_t input_pos_ = 0;
    bool input_ended_ = false;
    answer_text::Decoder decoder_;
    // The code page that an answer of this input was found to be in.
    std::optional<std::size_t> code_page_found_;
    completion::NameCycle tab_;  // the Windows console's Tab, for the line being read
    std::string pending_;
    std::shared_ptr<Written> written_ = std::make_shared<Written>();
    std::optional<std::string> typed_ahead_;
};
