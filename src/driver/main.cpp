#include <clocale>

#include "brunavel.h"

int main() {
    // The terminal's character set, for the line editor; numbers keep the C locale's form.
    std::setlocale(LC_CTYPE, "");
    int exit_status = 0;
    {
        brunavel Mydem(exit_status);
    }
    return exit_status;
}
