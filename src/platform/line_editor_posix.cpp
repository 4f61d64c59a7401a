// Line editing on a POSIX terminal, through libedit's readline interface.

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <dirent.h>
#include <pwd.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <editline/readline.h>

#include "platform/console.h"
#include "platform/console_keys.h"
#include "platform/posix_system.h"

namespace {

constexpr unsigned char kFirstHighByte = 0x80;

// A leading ~ or ~user, up to the first '/', as a shell expands it: the
// home folder from HOME, or from the user database. A name whose user is
// unknown stays as it is.
std::string with_home_expanded(const std::string& name) {
    if (name.empty() || name[0] != '~') return name;
    std::size_t slash = name.find('/');
    std::string user = name.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    const char* home = nullptr;
    if (user.empty()) {
        home = std::getenv("HOME");
        if (home == nullptr) {
            const passwd* me = getpwuid(getuid());
            if (me != nullptr) home = me->pw_dir;
        }
    } else if (const passwd* owner = getpwnam(user.c_str())) {
        home = owner->pw_dir;
    }
    if (home == nullptr) return name;
    return home + (slash == std::string::npos ? std::string() : name.substr(slash));
}

// The terminal the editor reads, and the characters of the key press read
// but not yet handed to it.
int editor_input = STDIN_FILENO;
std::string key_left;
std::mbstate_t key_state{};

// The editor's reader of characters: one key press at a time, read whole,
// so that an escape sequence the editor does not bind (F5, Insert, Page Up)
// is dropped whole instead of leaving its tail in the answer. Characters
// are handed over as the editor holds them (wide characters).
int next_editor_character(FILE*) {
    for (;;) {
        if (key_left.empty()) {
            unsigned char first;
            ssize_t n = posix_system::retry_interrupted([&] { return ::read(editor_input, &first, 1); });
            if (n != 1) return EOF;
            std::string key = posix_system::read_whole_key(editor_input, first);
            if (console_keys::is_unbound_sequence(key)) continue;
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

// Tab completion: the whole answer is one file name, blanks and all, and
// a completed name is put in as it is, with nothing quoted, since the
// answer is taken as typed. The candidates are the entries of its
// directory (the current one for a bare name; ~ as a shell expands it)
// that begin with its last part; a directory gets its '/', so that
// completion can go on into it, and a file nothing, since a blank after it
// would be part of the name.
std::vector<std::string> name_candidates;

char* next_name_candidate(const char* typed, int state) {
    static std::size_t next = 0;
    if (state == 0) {
        name_candidates.clear();
        next = 0;
        std::string text = typed;
        std::size_t slash = text.rfind('/');
        std::string folder = slash == std::string::npos ? "" : text.substr(0, slash + 1);
        std::string start = slash == std::string::npos ? text : text.substr(slash + 1);
        std::string folder_on_disk = with_home_expanded(folder);
        if (DIR* d = opendir(folder_on_disk.empty() ? "." : folder_on_disk.c_str())) {
            while (const dirent* entry = readdir(d)) {
                std::string name = entry->d_name;
                if (name == "." || name == ".." || name.compare(0, start.size(), start) != 0) continue;
                if (name[0] == '.' && start.empty()) continue;  // hidden unless asked for
                // A name that is no text in the terminal's character set
                // (not UTF-8, read in C.UTF-8) cannot be shown or edited, and
                // would take the typed part with it: it is not offered.
                if (std::mbstowcs(nullptr, name.c_str(), 0) == static_cast<std::size_t>(-1)) continue;
                std::string candidate = folder + name;
                struct stat st;
                if (stat((folder_on_disk + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) candidate += '/';
                name_candidates.push_back(candidate);
            }
            closedir(d);
        }
    }
    if (next == name_candidates.size()) return nullptr;
    return strdup(name_candidates[next++].c_str());  // libedit frees it
}

// The keys of console_keys::kEditorKeys bound to their commands, as an
// editrc line binds them: the escape written ^[.
void bind_editor_keys() {
    for (const console_keys::EditorKey& key : console_keys::kEditorKeys) {
        for (std::string_view sequence : key.sequences) {
            if (sequence.empty()) continue;
            std::string line = "bind ^[";
            line.append(sequence.substr(1)).append(" ").append(key.command);
            rl_parse_and_bind(line.c_str());
        }
    }
}

// Completion of our own, so that the editor's quoting of file names for a
// shell is never applied.
char** complete_name(const char* typed, int, int) {
    rl_attempted_completion_over = 1;
    return rl_completion_matches(typed, next_name_candidate);
}

}  // namespace

// libedit, through its readline interface: the cursor keys, Home and End,
// Backspace and Delete, Ctrl-U and Ctrl-W, character by character in the
// terminal's character set; Tab completes file and directory names; Up
// recalls the answers given earlier in this run. A leading ~ of an answer
// is expanded. On Ctrl-C or a closed terminal it puts the terminal back
// and ends the program with the signal; Ctrl-D on an empty line is the end
// of input, and the line is ended, so that what follows starts a line.
int Console::edit_line(std::string& line) {
    static bool initialised = false;
    if (!initialised) {
        editor_input = in_;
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
        bind_editor_keys();
        rl_read_init_file(nullptr);
        initialised = true;
    }
    char* typed = readline("");
    if (typed == nullptr) {
        write_native(out_, "\n");
        return 0;
    }
    std::string text = typed;
    std::free(typed);
    if (!text.empty()) add_history(text.c_str());
    line = with_home_expanded(text);
    return 1;
}
