#pragma once

#include <span>
#include <string>

// What the command line asks of brunavel. The conversion takes no
// arguments: its file names are asked for in the dialogue. --help (-h) and
// --version print their text and end the program; any other argument is
// not used, and a note on standard error says so before the dialogue runs
// as it does without arguments. The exit status is then the dialogue's:
// a file dropped on the program's icon arrives as an argument, and the run
// that converts it has nothing more to report.
struct CommandLine {
    bool runs_dialogue = true;
    std::string standard_output;  // the usage, or the version line
    std::string standard_error;   // the note on arguments that are not used
};

// arguments: what follows the program's name.
CommandLine ReadCommandLine(std::span<const char* const> arguments);

// Writes the command line's texts to the standard streams. False when
// standard output could not take them.
bool WriteCommandLineTexts(const CommandLine& command);
