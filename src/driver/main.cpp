#include "brunavel.h"

int main() {
    int exit_status = 0;
    {
        brunavel Mydem(exit_status);
    }
    return exit_status;
}
