// The program's entry: the command line read, the locale of the terminal's
// characters set, and the converter run on the process's own console.

#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "brunavel.h"
#include "driver/arguments.h"
#include "platform/command_line.h"
#include "platform/interrupt.h"

namespace {

// Whether the locale's character set has characters beyond ASCII: it has
// multi-byte ones, or a byte above 127 is a character of its own (Latin-1).
bool high_bytes_are_characters() {
    const char high = static_cast<char>(0x80);
    std::mbstate_t state{};
    return MB_CUR_MAX > 1 || std::mbrlen(&high, 1, &state) == 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    std::vector<std::string> arguments = program_arguments(argc, argv);
    CommandLine command = ReadCommandLine(arguments);
    if (!WriteCommandLineTexts(command)) return 1;
    if (!command.runs_dialogue) return 0;

    interrupt::ignore_write_signals();
    // The terminal's character set, for the line editor; numbers keep the C locale's form.
    std::setlocale(LC_CTYPE, "");
    // The C locale (a bare container, many ssh sessions) holds ASCII alone,
    // and the line editor would drop every other byte a terminal sends.
    // Terminals send UTF-8, which then passes and shows as typed; only
    // bytes that are not UTF-8, typed at a terminal, are lost. Answers from
    // a pipe are bytes whatever the locale.
    if (!high_bytes_are_characters()) std::setlocale(LC_CTYPE, "C.UTF-8");
    int exit_status = 0;
    {
        Console console = Console::standard();
        if (command.input_name) console.type_ahead(*command.input_name);
        brunavel Mydem(exit_status, std::move(console));
    }
    return exit_status;
}
