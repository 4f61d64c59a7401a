// The command line on POSIX systems: the bytes that exec was given.

#include "platform/command_line.h"

std::vector<std::string> program_arguments(int argc, char* argv[]) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
}
