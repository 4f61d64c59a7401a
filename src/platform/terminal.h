#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_identity.h"

// The system calls of the standard streams, which the console
// (src/console) stands on: whether one is a terminal, its width, writing,
// reading, one key press, and the system's code pages for text that is not
// UTF-8. One file for each platform: terminal_posix.cpp,
// terminal_windows.cpp. What the console decides (the keys, completion,
// the form of its input) it gives these calls as functions.
namespace terminal {

// The standard streams by number.
constexpr int kInput = 0, kOutput = 1, kError = 2;

bool is_terminal(int stream);

// True when the console is a window that the system opened for this
// program alone (it was started from Explorer), which closes when the
// program ends.
bool window_is_own();

// The width in columns of the terminal that stream shows on, asked anew
// each time; 0 when not known.
int columns(int stream);

// The file that stream is, where it is one: unknown for a terminal or a pipe.
FileIdentity identity(int stream);

void write(int stream, std::string_view text);

// The terminal's row of the cursor rewritten: back to its start, the
// text, and the rest of the row erased, the cursor left after the text.
void rewrite_row(int stream, std::string_view text);

// What Tab puts in place of the name typed so far (typed, in UTF-8), where
// the system's console edits the line itself (Windows).
using Completion = std::function<std::string(const std::string& typed)>;

// Up to size bytes of stream: 0 at the end, -1 when it can no longer be
// read. A console of the system's own (Windows) gives what is typed in
// UTF-8, a line at a time, Tab completing through complete.
std::ptrdiff_t read(int stream, char* buffer, std::size_t size, const Completion& complete);

// The whole key press that begins with the byte first, on a terminal that
// sends a key as several bytes (POSIX): next_byte() gives each further
// byte of it, or -1 when none came in time. The console's rule.
using WholeKey = std::function<std::string(unsigned char first, const std::function<int()>& next_byte)>;

// One key press on the terminal stream, taken whole (whole_key) without
// echo; shown() runs once a key would not be echoed, so that a key typed
// as soon as the prompt shows never is. The ending signals stay enabled;
// the program's end puts the terminal back first (platform/interrupt.h).
void wait_key(int stream, const std::function<void()>& shown, const WholeKey& whole_key);

// The same bytes read in each code page in which a program of this system
// may have written a file name that is not UTF-8, as UTF-8, the likeliest
// first: on Windows the console's (in which cmd.exe's echo writes), then
// the ANSI one (Notepad's "ANSI"); without a console the ANSI one, then
// the OEM one. None where names are bytes (POSIX).
std::vector<std::string> narrow_readings(std::string_view bytes);

}  // namespace terminal
