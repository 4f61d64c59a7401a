#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The text console of the dialogue: write text, read one typed line, discard
// the rest of a line, wait for a key. It is either the process's standard
// input and output, or a script held in memory whose output is kept (tests).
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

    // Takes at most max_chars characters, stopping before the first line end,
    // into buffer and ends them with a zero. The line end stays in the input.
    // Returns false only when the input had ended before any character.
    bool read_line(char* buffer, std::size_t max_chars);

    // Takes characters up to and including the next line end, at most
    // max_chars in all.
    void discard_line(std::size_t max_chars);

    // On a terminal: one key, without echo. Otherwise: a waiting line end is
    // taken, anything else is left alone, and end of input returns at once.
    void wait_key();

    // Scripted consoles keep what was written, standard output and standard
    // error apart.
    const std::string& transcript() const { return transcript_; }
    const std::string& errors() const { return errors_; }

private:
    Console(int in_fd, int out_fd, int err_fd, std::string input);

    int peek();  // next input character, or -1 at end of input
    int get();
    bool refill();

    int in_fd_;   // -1: the input is the script alone
    int out_fd_;  // -1: output goes to transcript_
    int err_fd_;  // -1: errors go to errors_
    std::string input_;
    std::size_t input_pos_ = 0;
    bool input_ended_ = false;
    std::string pending_;
    std::string transcript_;
    std::string errors_;
};
