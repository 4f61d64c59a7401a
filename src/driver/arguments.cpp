#include "driver/arguments.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string_view>

namespace {

constexpr std::string_view kHelpOption = "--help";
constexpr std::string_view kShortHelpOption = "-h";
constexpr std::string_view kVersionOption = "--version";
#ifdef _WIN32
// Windows programs print their usage for /? alone; elsewhere it names a file.
constexpr std::string_view kWindowsHelpOption = "/?";
#endif

// The usage: the lines of every system once, and the lines that name the
// program, scripted use, the statuses and the manual in each system's form.
#ifdef _WIN32
#define BRUNAVEL_PROGRAM "brunavel.exe"
#define BRUNAVEL_HELP_OPTIONS "--help | -h | /?"
constexpr std::string_view kScriptedUse =
    "  brunavel.exe < answers.txt                   (cmd.exe)\n"
    "  Get-Content answers.txt | .\\brunavel.exe     (PowerShell)\n";
constexpr std::string_view kExitStatusHead = "Exit status (%ERRORLEVEL% in cmd.exe, $LASTEXITCODE in PowerShell):\n";
constexpr std::string_view kEndedStatus = "-1073741510";  // STATUS_CONTROL_C_EXIT as a signed number
constexpr std::string_view kEndedMeaning = "ended by Ctrl-C, Ctrl-Break or closing the console window";
constexpr std::string_view kMoreText = "The manual tells more: brunavel.txt, in the folder of brunavel.exe\n";
#else
#define BRUNAVEL_PROGRAM "brunavel"
#define BRUNAVEL_HELP_OPTIONS "--help | -h"
constexpr std::string_view kScriptedUse = "  printf 'IN\\nOUT\\n' | brunavel\n";
constexpr std::string_view kExitStatusHead = "Exit status:\n";
constexpr std::string_view kEndedStatus = "130";
constexpr std::string_view kEndedMeaning = "ended by Ctrl-C (128 and the number of the signal that ended it)";
constexpr std::string_view kMoreText = "The manual page tells more: man brunavel\n";
#endif

constexpr std::string_view kSynopsis = "Usage: " BRUNAVEL_PROGRAM
                                       " [INPUT-FILE]\n"
                                       "       " BRUNAVEL_PROGRAM " " BRUNAVEL_HELP_OPTIONS " | --version\n";

constexpr std::string_view kDescription =
    "\n"
    "Converts one MicroDem DEM file (the native binary grid of the MicroDem GIS\n"
    "program) into a USGS native DEM file. It asks on the console for the name\n"
    "of the MicroDem file, then for the name of the output file. An INPUT-FILE\n"
    "given, or a file dropped on the program, answers the first question.\n"
    "A name that does not open, or a file that is not a MicroDem DEM file, is\n"
    "asked for again.\n"
    "An existing output file is replaced once the conversion has written it in\n"
    "full; if the run is interrupted, fails, or the input turns out cut or\n"
    "doubtful, it is left as it was, but for the few files that are written\n"
    "in place, which the manual names.\n"
    "\n"
    "The answers can come from a pipe or a file, one a line:\n";

struct Status {
    std::string_view status;
    std::string_view meaning;
};
constexpr Status kStatuses[] = {
    {"0", "converted, with nothing to report"},
    {"1", "a warning or an error; a message on standard error says what"},
    {kEndedStatus, kEndedMeaning},
};

#undef BRUNAVEL_PROGRAM
#undef BRUNAVEL_HELP_OPTIONS

// The statuses in a column of the longest one's width, and two blanks.
std::string usage() {
    std::string text = std::string(kSynopsis) + std::string(kDescription) + std::string(kScriptedUse) + "\n" +
                       std::string(kExitStatusHead);
    for (const Status& s : kStatuses) {
        text += "  " + std::string(s.status) + std::string(kEndedStatus.size() - s.status.size() + 2, ' ');
        text += std::string(s.meaning) + "\n";
    }
    return text + "\n" + std::string(kMoreText);
}

constexpr std::string_view kNotUsed =
    "brunavel: brunavel takes one argument, the MicroDem file's name; the dialogue asks for both names\n";

// True when any of the arguments is one of the options.
bool given(std::span<const std::string> arguments, std::initializer_list<std::string_view> options) {
    for (const std::string& argument : arguments) {
        for (std::string_view option : options) {
            if (option == argument) return true;
        }
    }
    return false;
}

// An option begins with '-'; so does no name that Explorer passes, which
// is always a whole path.
bool is_option(const std::string& argument) { return !argument.empty() && argument[0] == '-'; }

bool asks_for_help(std::span<const std::string> arguments) {
#ifdef _WIN32
    if (arguments.size() == 1 && arguments[0] == kWindowsHelpOption) return true;
#endif
    return given(arguments, {kHelpOption, kShortHelpOption});
}

}  // namespace

CommandLine ReadCommandLine(std::span<const std::string> arguments) {
    CommandLine command;
    if (arguments.empty()) return command;
    if (asks_for_help(arguments)) {
        command.runs_dialogue = false;
        command.standard_output = usage();
    } else if (given(arguments, {kVersionOption})) {
        command.runs_dialogue = false;
        command.standard_output = std::string("brunavel ") + BRUNAVEL_VERSION + "\n";
    } else if (arguments.size() == 1 && !is_option(arguments[0])) {
        command.input_name = arguments[0];
    } else {
        command.standard_error = kNotUsed;
    }
    return command;
}

bool WriteCommandLineTexts(const CommandLine& command) {
    // Flushed at once: the dialogue's own messages bypass this stream, and
    // where standard error is a pipe the C library may hold it back.
    std::fputs(command.standard_error.c_str(), stderr);
    std::fflush(stderr);
    std::fputs(command.standard_output.c_str(), stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    std::fprintf(stderr, "brunavel: error writing to standard output: %s\n", std::strerror(errno));
    return false;
}
