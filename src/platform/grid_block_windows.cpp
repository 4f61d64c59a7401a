// A grid's block on Windows: one allocation from the heap.

#include <new>

#include "platform/grid_block.h"

namespace grid_block {

void* obtain(std::size_t bytes) { return ::operator new(bytes, std::nothrow); }

void release(void* block, std::size_t) { ::operator delete(block); }

}  // namespace grid_block
