// Line editing on a POSIX terminal, through libedit's readline interface,
// run by the rules that the console gives it: which bytes make one key
// press, the keys never given to the editor, the program's bindings and
// the names that Tab offers.

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include <editline/readline.h>

#include "platform/line_editor.h"
#include "platform/posix_system.h"

namespace {

constexpr unsigned char kFirstHighByte = 0x80;

// The rules of the line being edited, the terminal the editor reads, and
// the characters of the key press read but not yet handed to it.
const line_editor::Rules* rules = nullptr;
int editor_input = STDIN_FILENO;
std::string key_left;
std::mbstate_t key_state{};

// The editor's reader of characters: one key press at a time, read whole,
// so that a key the rules drop goes whole instead of leaving its tail in
// the answer. Characters are handed over as the editor holds them (wide
// characters, in the locale's character set).
int next_editor_character(FILE*) {
    for (;;) {
        if (key_left.empty()) {
            unsigned char first;
            ssize_t n = posix_system::retry_interrupted([&] { return ::read(editor_input, &first, 1); });
            if (n != 1) return EOF;
            std::string key = rules->whole_key(first, [] { return posix_system::next_byte_of_key(editor_input); });
            if (rules->dropped(key)) continue;
            key_left = key;
            key_state = std::mbstate_t{};
        }
        auto lead = static_cast<unsigned char>(key_left[0]);
        if (lead < kFirstHighByte) {
            key_left.erase(0, 1);
            return lead;
        }
        wchar_t c;
        std::size_t used = std::mbrtowc(&c, key_left.data(), key_left.size(), &key_state);
        if (used == static_cast<std::size_t>(-2)) {  // a character whose bytes are still coming
            int more = posix_system::next_byte_of_key(editor_input);
            if (more >= 0) {
                key_left.assign(1, static_cast<char>(more));  // those before are held in key_state
                continue;
            }
        }
        if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2) || used == 0) {
            key_left.erase(0, 1);  // no character of this character set
            key_state = std::mbstate_t{};
            continue;
        }
        key_left.erase(0, used);
        return static_cast<int>(c);
    }
}

// The names that the rules offer for what was typed, one on each call
// (state 0 for the first), then none.
std::vector<std::string> name_candidates;

char* next_name_candidate(const char* typed, int state) {
    static std::size_t next = 0;
    if (state == 0) {
        name_candidates = rules->candidates(typed);
        next = 0;
    }
    if (next == name_candidates.size()) return nullptr;
    return strdup(name_candidates[next++].c_str());  // libedit frees it
}

// Completion of our own, so that the editor's quoting of file names for a
// shell is never applied.
char** complete_name(const char* typed, int, int) {
    rl_attempted_completion_over = 1;
    return rl_completion_matches(typed, next_name_candidate);
}

// The program's bindings, as an editrc line binds them: each sequence
// begins with the escape, written ^[.
void bind_keys(const std::vector<line_editor::Binding>& bindings) {
    for (const line_editor::Binding& binding : bindings) {
        std::string line = "bind ^[";
        line.append(binding.sequence.substr(1)).append(" ").append(binding.command);
        rl_parse_and_bind(line.c_str());
    }
}

}  // namespace

// libedit, through its readline interface: the cursor keys, Home and End,
// Backspace and Delete, Ctrl-U and Ctrl-W, character by character in the
// terminal's character set; Tab completes the whole line as one name; Up
// recalls the lines given earlier in this run. On Ctrl-C or a closed
// terminal it puts the terminal back and ends the program with the signal;
// Ctrl-D on an empty line is the end of input, and the line is ended, so
// that what follows starts a line.
int line_editor::edit_line(int in, int out, std::string& line, const Rules& given) {
    static bool initialised = false;
    rules = &given;
    if (!initialised) {
        editor_input = in;
        rl_getc_function = next_editor_character;
        rl_catch_signals = 1;
        rl_attempted_completion_function = complete_name;
        rl_completion_entry_function = next_name_candidate;
        rl_completion_append_character = '\0';
        static char whole_line[] = "\n";  // nothing in an answer breaks it into words
        rl_completer_word_break_characters = whole_line;
        rl_basic_word_break_characters = whole_line;
        // The program's keys bound, then ~/.editrc read, so that its
        // bindings win over them. Setting the editor up (once: again, it
        // would leak the first) reads ~/.editrc, before a key can be bound:
        // it reads the empty file instead, named by EDITRC (which libedit
        // reads in place of ~/.editrc), and the user's file is read once
        // the keys are bound.
        const char* editrc = std::getenv("EDITRC");
        bool editrc_named = editrc != nullptr;
        std::string user_editrc = editrc_named ? editrc : "";
        setenv("EDITRC", "/dev/null", 1);
        rl_initialize();
        if (editrc_named) {
            setenv("EDITRC", user_editrc.c_str(), 1);
        } else {
            unsetenv("EDITRC");
        }
        using_history();
        bind_keys(given.bindings);
        rl_read_init_file(nullptr);
        initialised = true;
    }
    char* typed = readline("");
    if (typed == nullptr) {
        terminal::write(out, "\n");
        return 0;
    }
    line = typed;
    std::free(typed);
    if (!line.empty()) add_history(line.c_str());
    return 1;
}
