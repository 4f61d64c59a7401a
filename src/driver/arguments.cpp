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

constexpr std::string_view kUsage =
    "Usage: brunavel\n"
    "       brunavel --help | -h | --version\n"
    "\n"
    "Converts one MicroDem DEM file (the native binary grid of the MicroDem GIS\n"
    "program) into a USGS native DEM file. It asks on the console for the name\n"
    "of the MicroDem file, then for the name of the output file; an existing\n"
    "output file is replaced once the conversion has written it in full; if the\n"
    "run fails or is interrupted, it is left as it was.\n"
    "\n"
    "The answers can come from a pipe or a file, one a line:\n"
    "  printf 'IN\\nOUT\\n' | brunavel\n"
    "\n"
    "Exit status:\n"
    "  0  converted, with nothing to report\n"
    "  1  something failed; a message on standard error says what\n"
    "\n"
    "The manual page tells more: man brunavel\n";

constexpr std::string_view kNotUsed =
    "brunavel: brunavel takes no arguments and asks for its file names; see brunavel --help\n";

// True when any of the arguments is one of the options.
bool given(std::span<const char* const> arguments, std::initializer_list<std::string_view> options) {
    for (const char* argument : arguments) {
        for (std::string_view option : options) {
            if (option == argument) return true;
        }
    }
    return false;
}

}  // namespace

CommandLine ReadCommandLine(std::span<const char* const> arguments) {
    CommandLine command;
    if (arguments.empty()) return command;
    if (given(arguments, {kHelpOption, kShortHelpOption})) {
        command.runs_dialogue = false;
        command.standard_output = kUsage;
    } else if (given(arguments, {kVersionOption})) {
        command.runs_dialogue = false;
        command.standard_output = std::string("brunavel ") + BRUNAVEL_VERSION + "\n";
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
