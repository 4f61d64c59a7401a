#pragma once

#include <cstddef>

// The memory of a grid: one block for all its columns, taken from the
// system in one call, faulted in ahead where the system can (so that
// filling it does not stop at every page), and given back in one call.
// One file for each platform (grid_block_posix.cpp, grid_block_windows.cpp).
namespace grid_block {

// bytes of writable memory, aligned for any type; null when the system
// has none to give.
void* obtain(std::size_t bytes);
// A block from obtain, with the size it was obtained with.
void release(void* block, std::size_t bytes);

}  // namespace grid_block
