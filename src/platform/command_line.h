#pragma once

#include <string>
#include <vector>

// The arguments that follow the program's name, as bytes of the names
// they give: on POSIX systems argv as it is; on Windows the command line
// as the system holds it (UTF-16), in UTF-8, so that a name outside the
// ANSI code page arrives whole.
std::vector<std::string> program_arguments(int argc, char* argv[]);
