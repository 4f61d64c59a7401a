// The command line on Windows, split by the system's own rules (quotes
// around a name with blanks, as Explorer passes a dropped file), from its
// UTF-16 form: argv holds it in the ANSI code page, which may lack the
// characters of a name.

#include "platform/command_line.h"
#include "platform/windows_system.h"

#include <shellapi.h>

std::vector<std::string> program_arguments(int argc, char* argv[]) {
    int count = 0;
    wchar_t** wide_arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide_arguments == nullptr) {  // not expected; the C library's split is the next best
        std::vector<std::string> arguments;
        for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
        return arguments;
    }
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(windows_system::utf8(wide_arguments[i]));
    LocalFree(wide_arguments);
    return arguments;
}
