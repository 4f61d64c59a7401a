#pragma once

// The keys of a POSIX terminal, as the console reads them: the bytes of one
// key press, the table of the keys that the line editor binds, and the
// sequences it is never given. Terminals send a key that has no character
// of its own as an escape sequence: ESC [ ... final (arrows, Home, End,
// PgUp, F5 and up), ESC O x (F1 to F4, keypad), ESC [ [ x (F1 to F5 on the
// Linux console), or ESC and a character (Alt). A character beyond ASCII
// comes as its bytes in the locale's character set (UTF-8 on every
// terminal of today), as many as mbrlen says. The bytes of one key come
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

// A key that the line editor binds: its name (as the manual page lists
// it), the libedit editor command that it runs, and the escape sequences
// that terminals send for it: the normal (CSI) form, the application
// mode's (SS3) and the VT220 keypad's, where it has them. The editor binds
// each so (and ~/.editrc may bind it otherwise); it is given no other CSI
// or SS3 sequence, so that a binding of ~/.editrc for one never fires.
struct EditorKey {
    std::string_view name;
    std::string_view command;
    std::array<std::string_view, 3> sequences;  // the forms it has, then empty ones
};

constexpr EditorKey kEditorKeys[] = {
    {"Up", "ed-prev-history", {"\x1b[A", "\x1bOA"}},  // the answers given earlier
    {"Down", "ed-next-history", {"\x1b[B", "\x1bOB"}},
    {"Left", "ed-prev-char", {"\x1b[D", "\x1bOD"}},
    {"Right", "ed-next-char", {"\x1b[C", "\x1bOC"}},
    {"Home", "ed-move-to-beg", {"\x1b[H", "\x1bOH", "\x1b[1~"}},
    {"End", "ed-move-to-end", {"\x1b[F", "\x1bOF", "\x1b[4~"}},
    {"Delete", "ed-delete-next-char", {"\x1b[3~"}},
};

// True for a CSI or SS3 sequence (a function key, Insert, Page Up...) that
// is no key of kEditorKeys: it is dropped whole, since libedit, given a
// sequence that it does not bind, drops it only up to the first byte that
// no binding has, and takes the rest as typed (F5 would leave its "~" in
// the answer). Characters, a lone Esc and Esc with a character (Alt) go to
// the editor.
inline bool is_unbound_sequence(std::string_view key) {
    bool sequence = key.size() >= 3 && key[0] == static_cast<char>(kEsc) && (key[1] == '[' || key[1] == 'O');
    if (!sequence) return false;
    for (const EditorKey& bound : kEditorKeys) {
        for (std::string_view form : bound.sequences) {
            if (!form.empty() && key == form) return false;
        }
    }
    return true;
}

}  // namespace console_keys
