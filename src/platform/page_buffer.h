#pragma once

#include <cstddef>
#include <memory>
#include <new>

// A buffer that starts on a page boundary. The kernel copies file data to
// and from such a buffer several times faster than from one a few bytes
// off a boundary, as a buffer from plain new is.
constexpr std::size_t kPageAlignment = 4096;

struct PageBufferDelete {
    void operator()(void* p) const { ::operator delete (p, std::align_val_t{kPageAlignment}); }
};

template <typename T>
using PageBuffer = std::unique_ptr<T[], PageBufferDelete>;

// Uninitialised, like make_unique_for_overwrite; null when there is no
// memory for it, which the caller reports.
template <typename T>
PageBuffer<T> make_page_buffer(std::size_t count) {
    return PageBuffer<T>(static_cast<T*>(::operator new (count * sizeof(T), std::align_val_t{kPageAlignment},
                                                         std::nothrow)));
}
