// A grid's block on POSIX systems: an anonymous mapping. On Linux, where
// the kernel offers transparent huge pages on request, the block is
// aligned to one and asks for them (a few thousand faults for 2 GiB instead
// of half a million), then is faulted in as a whole before it is filled.

#include <cstdint>
#include <sys/mman.h>

#include "platform/grid_block.h"

namespace {

#ifdef MADV_HUGEPAGE
constexpr std::size_t kHugePage = std::size_t{2} << 20;
#else
constexpr std::size_t kHugePage = 0;
#endif

void* map(std::size_t bytes) {
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

// A mapping of bytes that starts on a huge page: one a huge page larger,
// cut down to the aligned part. Null when the larger one cannot be had.
void* map_huge_aligned(std::size_t bytes) {
    std::size_t larger = bytes + kHugePage;
    auto* start = static_cast<char*>(map(larger));
    if (start == nullptr) return nullptr;
    auto address = reinterpret_cast<std::uintptr_t>(start);
    auto* aligned = start + (kHugePage - address % kHugePage) % kHugePage;
    if (aligned > start) munmap(start, static_cast<std::size_t>(aligned - start));
    char* end = start + larger;
    if (end > aligned + bytes) munmap(aligned + bytes, static_cast<std::size_t>(end - (aligned + bytes)));
    return aligned;
}

}  // namespace

namespace grid_block {

void* obtain(std::size_t bytes) {
    if (bytes == 0) bytes = 1;                                   // a block without elements is still a block
    if (kHugePage == 0 || bytes < kHugePage) return map(bytes);  // a handful of pages
    // Where the address space cannot take the margin, a plain mapping.
    void* block = map_huge_aligned(bytes);
    if (block == nullptr) return map(bytes);
#ifdef MADV_HUGEPAGE
    // Advice, as is the next: without them the block is faulted in page by
    // page as it is filled.
    madvise(block, bytes, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
    madvise(block, bytes, MADV_POPULATE_WRITE);
#endif
    return block;
}

void release(void* block, std::size_t bytes) { munmap(block, bytes == 0 ? 1 : bytes); }

}  // namespace grid_block
