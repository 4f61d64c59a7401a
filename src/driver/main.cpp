#include <clocale>
#include <span>

#include "brunavel.h"
#include "driver/arguments.h"
#include "platform/interrupt.h"

int main(int argc, char* argv[]) {
    std::span<const char* const> arguments(argv, static_cast<std::size_t>(argc));
    CommandLine command = ReadCommandLine(arguments.empty() ? arguments : arguments.subspan(1));
    if (!WriteCommandLineTexts(command)) return 1;
    if (!command.runs_dialogue) return 0;

    interrupt::ignore_broken_pipe();
    // The terminal's character set, for the line editor; numbers keep the C locale's form.
    std::setlocale(LC_CTYPE, "");
    int exit_status = 0;
    {
        brunavel Mydem(exit_status);
    }
    return exit_status;
}
