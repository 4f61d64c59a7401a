#include <clocale>
#include <string>
#include <vector>

#include "brunavel.h"
#include "driver/arguments.h"
#include "platform/command_line.h"

int main(int argc, char* argv[]) {
    std::vector<std::string> arguments = program_arguments(argc, argv);
    CommandLine command = ReadCommandLine(arguments);
    if (!WriteCommandLineTexts(command)) return 1;
    if (!command.runs_dialogue) return 0;

    // The terminal's character set, for the line editor; numbers keep the C locale's form.
    std::setlocale(LC_CTYPE, "");
    int exit_status = 0;
    {
        brunavel Mydem(exit_status, command.input_name);
    }
    return exit_status;
}
