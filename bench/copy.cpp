// bench-copy INPUT OUTPUT SIZE [READ_BLOCK WRITE_BLOCK]: reads INPUT whole
// and writes SIZE bytes to OUTPUT (created or emptied), in plain reads and
// writes of the given sizes (default 4 MiB each) from page-aligned buffers:
// the least that a conversion of INPUT into a file of SIZE bytes must do.
// Buffers off a page boundary make the kernel's copies several times
// slower, so a limit measured with them flatters whoever is compared.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::size_t kDefaultBlock = 4 << 20;

char* page_aligned(std::size_t size) {
    std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return static_cast<char*>(std::aligned_alloc(page, (size + page - 1) / page * page));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 6) {
        std::fprintf(stderr, "usage: bench-copy INPUT OUTPUT SIZE [READ_BLOCK WRITE_BLOCK]\n");
        return 2;
    }
    std::size_t read_block = argc == 6 ? std::strtoull(argv[4], nullptr, 10) : kDefaultBlock;
    std::size_t write_block = argc == 6 ? std::strtoull(argv[5], nullptr, 10) : kDefaultBlock;
    char* in_buffer = page_aligned(read_block);
    char* out_buffer = page_aligned(write_block);
    int in = open(argv[1], O_RDONLY);
    int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || out < 0 || in_buffer == nullptr || out_buffer == nullptr) {
        std::perror("bench-copy");
        return 1;
    }
    while (read(in, in_buffer, read_block) > 0) {
    }
    std::memset(out_buffer, ' ', write_block);
    unsigned long long left = std::strtoull(argv[3], nullptr, 10);
    while (left > 0) {
        std::size_t n = left < write_block ? left : write_block;
        if (write(out, out_buffer, n) != static_cast<ssize_t>(n)) {
            std::perror("bench-copy");
            return 1;
        }
        left -= n;
    }
    return close(out) == 0 && close(in) == 0 ? 0 : 1;
}
