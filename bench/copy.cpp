// bench-copy INPUT OUTPUT SIZE: reads INPUT whole and writes SIZE bytes to
// OUTPUT (created or emptied), both in 4 MiB plain reads and writes: the
// least that a conversion of INPUT into a file of SIZE bytes must do.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench-copy INPUT OUTPUT SIZE\n");
        return 2;
    }
    constexpr std::size_t kBlock = 4 << 20;
    auto buffer = std::make_unique<char[]>(kBlock);
    int in = open(argv[1], O_RDONLY);
    int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || out < 0) {
        std::perror("bench-copy");
        return 1;
    }
    while (read(in, buffer.get(), kBlock) > 0) {
    }
    std::memset(buffer.get(), ' ', kBlock);
    unsigned long long left = std::strtoull(argv[3], nullptr, 10);
    while (left > 0) {
        std::size_t n = left < kBlock ? left : kBlock;
        if (write(out, buffer.get(), n) != static_cast<ssize_t>(n)) {
            std::perror("bench-copy");
            return 1;
        }
        left -= n;
    }
    return close(out) == 0 && close(in) == 0 ? 0 : 1;
}
