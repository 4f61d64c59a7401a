// The command line: what each form of it asks for (ReadCommandLine), the
// usage and version texts, and their writing to the standard streams.

#include "driver/arguments.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "console/shown_name.h"

namespace {

constexpr std::string_view kHelpOption = "--help";
constexpr std::string_view kShortHelpOption = "-h";
constexpr std::string_view kVersionOption = "--version";
// Windows programs print their usage for /? alone, and many for -? too;
// elsewhere /? names a file, and -? is no option.
constexpr std::string_view kWindowsHelpOptions[] = {"/?", "-?"};

// What the usage says in each system's own form: the program's name, its
// help options, scripted use, the statuses and where the manual is.
struct SystemUsage {
    std::string_view program;
    std::string_view help_options;
    std::string_view scripted_use;
    std::string_view exit_status_head;
    std::string_view ended_status;
    std::string_view ended_meaning;
    std::string_view more;
};

constexpr SystemUsage kPosixUsage = {
    "brunavel",
    "--help | -h",
    "  printf 'IN\\nOUT\\n' | brunavel\n",
    "Exit status:\n",
    "130",
    "ended by Ctrl-C (128 and the number of the signal that ended it)",
    "The manual page tells more: man brunavel\n",
};

constexpr SystemUsage kWindowsUsage = {
    "brunavel.exe",
    "--help | -h | /? | -?",
    "  brunavel.exe < answers.txt                   (cmd.exe)\n"
    "  Get-Content answers.txt | .\\brunavel.exe     (PowerShell)\n",
    "Exit status (%ERRORLEVEL% in cmd.exe, $LASTEXITCODE in PowerShell):\n",
    "-1073741510",  // STATUS_CONTROL_C_EXIT as a signed number
    "ended by Ctrl-C, Ctrl-Break or closing the console window",
    "The manual tells more: brunavel.txt, in the folder of brunavel.exe\n",
};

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

constexpr std::string_view kConverted = "converted, with nothing to report";
constexpr std::string_view kFailed = "a warning or an error; a message on standard error says what";

constexpr std::string_view kNotUsed =
    "brunavel: brunavel takes one argument, the MicroDem file's name; the dialogue asks for both names\n";

std::string not_an_option(const std::string& argument) {
    return "brunavel: '" + shown_name(argument) +
           "' is not an option of brunavel (--help, or /? on Windows, lists them); the dialogue asks for both names\n";
}

// True when any of the arguments is one of the options.
bool given(std::span<const std::string> arguments, std::initializer_list<std::string_view> options) {
    for (const std::string& argument : arguments) {
        for (std::string_view option : options) {
            if (option == argument) return true;
        }
    }
    return false;
}

// Only an option begins with '-': a file whose name does, is named with
// its folder (./-v.dem). No name that Explorer passes does, as it is
// always a whole path.
bool looks_like_option(const std::string& argument) { return !argument.empty() && argument[0] == '-'; }

bool is_windows_help(const std::string& argument) {
    for (std::string_view option : kWindowsHelpOptions) {
        if (argument == option) return true;
    }
    return false;
}

// An option of this build's system: -? is one on Windows alone.
bool is_option(const std::string& argument) {
    if (argument == kHelpOption || argument == kShortHelpOption || argument == kVersionOption) return true;
    return kUsageForm == UsageForm::windows && is_windows_help(argument);
}

bool asks_for_help(std::span<const std::string> arguments) {
    if (kUsageForm == UsageForm::windows && arguments.size() == 1 && is_windows_help(arguments[0])) return true;
    return given(arguments, {kHelpOption, kShortHelpOption});
}

}  // namespace

std::string usage(UsageForm form) {
    const SystemUsage& system = form == UsageForm::windows ? kWindowsUsage : kPosixUsage;
    std::string text = "Usage: " + std::string(system.program) + " [INPUT-FILE]\n";
    text += "       " + std::string(system.program) + " " + std::string(system.help_options) + " | --version\n";
    text += std::string(kDescription) + std::string(system.scripted_use) + "\n" + std::string(system.exit_status_head);
    // The statuses in a column of the longest one's width, and two blanks.
    const std::string_view statuses[][2] = {
        {"0", kConverted}, {"1", kFailed}, {system.ended_status, system.ended_meaning}};
    for (const auto& [status, meaning] : statuses) {
        text += "  " + std::string(status) + std::string(system.ended_status.size() - status.size() + 2, ' ');
        text += std::string(meaning) + "\n";
    }
    return text + "\n" + std::string(system.more);
}

CommandLine ReadCommandLine(std::span<const std::string> arguments) {
    CommandLine command;
    if (arguments.empty()) return command;
    if (asks_for_help(arguments)) {
        command.runs_dialogue = false;
        command.standard_output = usage(kUsageForm);
        return command;
    }
    if (given(arguments, {kVersionOption})) {
        command.runs_dialogue = false;
        command.standard_output = std::string("brunavel ") + BRUNAVEL_VERSION + "\n";
        return command;
    }
    for (const std::string& argument : arguments) {
        if (looks_like_option(argument) && !is_option(argument)) {
            command.standard_error = not_an_option(argument);
            return command;
        }
    }
    if (arguments.size() == 1 && !looks_like_option(arguments[0])) {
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
