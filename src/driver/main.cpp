#include <cstdio>
#include <string_view>

#include "brunavel.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::puts("brunavel " BRUNAVEL_VERSION);
        return 0;
    }
    int exit_status = 0;
    {
        brunavel Mydem(exit_status);
    }
    return exit_status;
}
