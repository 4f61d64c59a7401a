#pragma once

// The bytes of one key press on a POSIX terminal. Terminals send a key that
// has no character of its own as an escape sequence: ESC [ ... final
// (arrows, Home, End, PgUp, F5 and up), ESC O x (F1 to F4, keypad), ESC [ [ x
// (F1 to F5 on the Linux console), or ESC and a character (Alt). A character
// beyond ASCII comes as its bytes in the locale's character set (UTF-8 on
// every terminal of today), as many as mbrlen says. The bytes of one key come
// together, so the reader of the next byte waits only a moment for each
// and returns -1 when none came: that tells a sequence from a lone Esc key.

#include <array>
#include <cstddef>
#include <cwchar>
#include <string>
#include <string_view>

namespace console_keys {

constexpr unsigned char kEsc = 0x1B;

// CSI parameter and intermediate bytes come before the final byte.
constexpr bool is_csi_inner_byte(int c) { return c >= 0x20 && c < 0x40; }

// The whole key press that begins with first; next_byte() gives the next
// byte of the same key press, or -1 when none came in time.
template <typename NextByte>
std::string whole_key(unsigned char first, NextByte next_byte) {
    std::string key(1, static_cast<char>(first));
    auto take = [&] {
        int c = next_byte();
        if (c >= 0) key += static_cast<char>(c);
        return c;
    };
    if (first == kEsc) {
        int second = take();
        if (second == '[') {
            int c = take();
            if (c == '[') {
                take();
                return key;
            }
            while (is_csi_inner_byte(c)) c = take();
        } else if (second == 'O') {
            take();
        }
        return key;
    }
    // A byte that is a character, or no part of one, is the key alone.
    std::mbstate_t state{};
    char byte = static_cast<char>(first);
    while (std::mbrlen(&byte, 1, &state) == static_cast<std::size_t>(-2)) {
        int c = take();
        if (c < 0) break;
        byte = static_cast<char>(c);
    }
    return key;
}

// The escape sequences that the line editor binds: the arrows (Up and Down
// recall answers), Home, End and Delete, in both the CSI and the SS3 forms
// that terminals send.
constexpr std::array<std::string_view, 15> kEditorSequences = {
    "\x1b[A",  "\x1b[B", "\x1b[C", "\x1b[D", "\x1b[H", "\x1b[F", "\x1b[1~", "\x1b[4~",
    "\x1b[3~", "\x1bOA", "\x1bOB", "\x1bOC", "\x1bOD", "\x1bOH", "\x1bOF",
};

// True for a CSI or SS3 sequence (a function key, Insert, Page Up...) that
// the line editor does not bind: it is dropped whole, so that none of its
// bytes land in the answer. Characters, a lone Esc and Esc with a character
// (Alt) go to the editor.
inline bool is_unbound_sequence(std::string_view key) {
    bool sequence = key.size() >= 3 && key[0] == static_cast<char>(kEsc) && (key[1] == '[' || key[1] == 'O');
    if (!sequence) return false;
    for (std::string_view bound : kEditorSequences) {
        if (key == bound) return false;
    }
    return true;
}

}  // namespace console_keys
