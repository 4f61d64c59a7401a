#pragma once

#include <optional>
#include <span>
#include <string>

// What the command line asks of brunavel. --help (-h; on Windows also /?
// or -? alone) and --version print their text and end the program. One
// argument that is not an option names the input file, as a file dropped
// on the program's icon does: it is the answer to the input question.
// Any other command line (an argument that begins with '-' and is no
// option, more than one argument) is not used: a note on standard error
// says so before the dialogue runs as it does without arguments, with the
// dialogue's exit status.
struct CommandLine {
    bool runs_dialogue = true;
    std::optional<std::string> input_name;  // the first answer to the input question
    std::string standard_output;            // the usage, or the version line
    std::string standard_error;             // the note on arguments that are not used
};

// arguments: what follows the program's name.
CommandLine ReadCommandLine(std::span<const std::string> arguments);

// The usage that --help prints, in the form of each system: the Windows
// build's names brunavel.exe, its help options, shells and statuses. This
// build prints the form of its own system, kUsageForm.
enum class UsageForm { posix, windows };
#ifdef _WIN32
constexpr UsageForm kUsageForm = UsageForm::windows;
#else
constexpr UsageForm kUsageForm = UsageForm::posix;
#endif
std::string usage(UsageForm form);

// Writes the command line's texts to the standard streams. False when
// standard output could not take them.
bool WriteCommandLineTexts(const CommandLine& command);
