// The escapes of names in messages: UTF-8 decoded only so far as to tell
// a character from a byte that is none, and a control from a letter.

#include "console/shown_name.h"

#include <cstdint>

namespace {

// The length of the UTF-8 character that begins at text[at] and its code
// point, or 0 where no well-formed character begins there (a stray
// continuation byte, an overlong form, a surrogate, a cut sequence).
std::size_t utf8_character(std::string_view text, std::size_t at, char32_t& code_point) {
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
    std::uint8_t first = byte(0);
    std::size_t length = first < 0x80             ? 1
                         : (first & 0xE0) == 0xC0 ? 2
                         : (first & 0xF0) == 0xE0 ? 3
                         : (first & 0xF8) == 0xF0 ? 4
                                                  : 0;
    if (length == 0 || at + length > text.size()) return 0;
    char32_t c = length == 1 ? first : first & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        c = c << 6 | (byte(i) & 0x3F);
    }
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    code_point = c;
    return length;
}

bool is_control(char32_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F); }

void escape(std::string& out, std::uint8_t byte) {
    constexpr char kNamed[] = "abtnvfr";  // the escapes of bytes 7 to 13
    out += '\\';
    if (byte >= 7 && byte <= 13) {
        out += kNamed[byte - 7];
        return;
    }
    out += static_cast<char>('0' + (byte >> 6));
    out += static_cast<char>('0' + (byte >> 3 & 7));
    out += static_cast<char>('0' + (byte & 7));
}

}  // namespace

std::string shown_name(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t at = 0; at < name.size();) {
        char32_t c = 0;
        std::size_t length = utf8_character(name, at, c);
        if (length == 0) {
            escape(out, static_cast<std::uint8_t>(name[at++]));
            continue;
        }
        for (std::size_t i = 0; i < length; ++i) {
            if (is_control(c)) {
                escape(out, static_cast<std::uint8_t>(name[at + i]));
            } else {
                out += name[at + i];
            }
        }
        at += length;
    }
    return out;
}
