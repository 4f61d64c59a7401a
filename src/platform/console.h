#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_identity.h"

// The text console of the dialogue: write text, read one typed line, wait
// for a key. It is either the process's standard input and output, or a
// script held in memory whose output is kept (tests).
//
// The system calls live in one file for each platform (console_posix.cpp,
// console_windows.cpp); the buffering and the reading of lines are shared.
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
    bool error_is_terminal() const { return err_ != kNone && is_terminal(err_); }

    // True when the console is a window that the system opened for this
    // program alone (it was started from Explorer), which closes when the
    // program ends.
    bool closes_with_program() const { return in_ != kNone && is_terminal(in_) && window_is_own(); }

    // The width in columns of the terminal that standard error shows on,
    // asked anew each time (it may be resized at any moment); 0 when not
    // known.
    int error_columns() const { return err_ == kNone ? 0 : terminal_columns(err_); }

    // The file that standard output writes to, when the console is the
    // process's own: an output file that is the same file would take the
    // dialogue into it. Unknown for a script.
    FileIdentity output_identity() const { return out_ == kNone ? FileIdentity{} : stream_identity(out_); }
    // The same of standard input, where the answers are read.
    FileIdentity input_identity() const { return in_ == kNone ? FileIdentity{} : stream_identity(in_); }

    // Rewrites the cursor's row on standard error's terminal: back to its
    // start, the text, and the rest of the row erased. The cursor never
    // leaves the row, so nothing above it is touched.
    void error_rewrite_row(std::string_view text);

    // Takes one whole line, of any length, into line; the line end is
    // taken too, and is not part of the line. A CR right before the line
    // end belongs to the line end. Returns false only when the input had
    // ended before any character. Input that begins with a UTF-8 byte
    // order mark is read without it; input that begins with the UTF-16LE
    // one is read as UTF-16LE, and its lines given in UTF-8.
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
    // The standard streams by number, or kNone for the script.
    static constexpr int kNone = -1;
    static constexpr int kIn = 0, kOut = 1, kErr = 2;

    Console(int in, int out, int err);

    int peek(std::size_t ahead = 0);  // the input character so far ahead, or -1 past the end of input
    int get();
    bool refill();
    // Bytes read from the input, added to input_ in the form its start
    // gave: as they are, a UTF-8 byte order mark left out, or as UTF-16LE
    // after its mark, in UTF-8. ended: no more bytes follow.
    void take(std::string_view bytes, bool ended);

    // The platform's part.
    static bool is_terminal(int stream);
    static bool window_is_own();
    static int terminal_columns(int stream);  // 0 when not known
    static FileIdentity stream_identity(int stream);
    static void write_native(int stream, std::string_view text);
    static void rewrite_row_native(int stream, std::string_view text);
    static std::ptrdiff_t read_native(int stream, char* buffer, std::size_t size);  // 0 at end, -1 on failure
    void wait_terminal_key();  // on in_; flushes the prompt once the key will not be echoed
    // A line from the platform's line editor, when in_ and out_ are both
    // terminals: 1 with the line (its line end not included), 0 at end of
    // input, -1 when there is no editor and the line is read as from a pipe.
    int edit_line(std::string& line);

    int in_;
    int out_;
    int err_;
    std::string input_;
    std::size_t input_pos_ = 0;
    bool input_ended_ = false;
    // The form of the input, once its first bytes have told it. Answer
    // files saved by Windows programs begin with a byte order mark.
    enum class InputForm { unknown, bytes, utf16le };
    InputForm input_form_ = InputForm::unknown;
    // Bytes taken but not yet in input_: a start too short to tell its
    // form, or the part of a UTF-16 unit or pair read so far.
    std::string undecoded_;
    std::string pending_;
    std::shared_ptr<Written> written_ = std::make_shared<Written>();
    std::optional<std::string> typed_ahead_;
};
