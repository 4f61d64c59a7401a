#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The text of the answers, as the programs that write answer files save
// it: the form that the input's first bytes give (a UTF-8 byte order mark,
// UTF-16LE or UTF-16BE after theirs, or bytes as they are), and, for an
// answer that is not UTF-8, the code page it was written in.
namespace answer_text {

// Takes the input's bytes as they come and gives them as UTF-8 where
// their start is a byte order mark: a UTF-8 one left out, UTF-16 read
// into UTF-8 after its own, in the byte order it gives. Anything else is
// given as the bytes it is.
class Decoder {
public:
    enum class Form { unknown, bytes, utf8, utf16le, utf16be };

    // Appends what bytes give to out; ended: no more bytes follow, and
    // what is held back (a start too short to tell its form, half a UTF-16
    // unit or pair) is given as it can be.
    void take(std::string_view bytes, bool ended, std::string& out);
    // bytes until a mark says otherwise, utf8 after a UTF-8 mark.
    Form form() const { return form_; }

private:
    Form form_ = Form::unknown;
    std::string undecoded_;
};

// Whether text is UTF-8: every character in its shortest form, no
// surrogate, none beyond U+10FFFF.
bool is_utf8(std::string_view text);

// Which of the readings of an answer that is not UTF-8 (the same bytes in
// each code page a program may have written it in, the likeliest first)
// is the name meant: the first that names something that exists; else,
// where their folders differ, the first whose folder exists; else the
// code page that an earlier answer of the same input was found in by
// either rule (found_before, which the choice by a rule sets); else the
// first. exists tells whether a name exists.
std::size_t chosen_reading(const std::vector<std::string>& readings,
                           const std::function<bool(const std::string&)>& exists,
                           std::optional<std::size_t>& found_before);

// The folder part of a name, its separator included ("C:\data\" of
// "C:\data\in.dem", "C:" of "C:in.dem"); empty for a name without one.
std::string folder_of(const std::string& name);

}  // namespace answer_text
