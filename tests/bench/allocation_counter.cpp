// Replaces the global operator new and delete of the benchmark programs so that every heap allocation
// made through them is counted (calls and bytes) on the thread that makes it. malloc called directly
// (the C library's own, e.g. inside fopen) is not counted.

#include "bench_support.h"

#include <cstdlib>
#include <new>

namespace {

// Kept per thread, so allocations on other threads do not disturb a measurement; allocationsSoFar
// returns a copy of the calling thread's counter.
thread_local zmk::bench::AllocationCount counted;

// The request is counted before allocating, so a failed allocation still counts; a zero-byte
// request takes one byte so that a non-null pointer results.
void* allocate(std::size_t size) {
    ++counted.calls;
    counted.bytes += size;
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    ++counted.calls;
    counted.bytes += size;
    const auto align = static_cast<std::size_t>(alignment);
    // Rounded up to a multiple of the alignment, as aligned_alloc expects: size 20 with alignment
    // 16 gives (20+15)/16*16 = 32. A size of zero becomes one alignment unit.
    const std::size_t rounded = (size + align - 1) / align * align;
    void* p = std::aligned_alloc(align, rounded == 0 ? align : rounded);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

} // namespace

// Comparing the results of two calls on one thread gives the allocations made between them.
zmk::bench::AllocationCount zmk::bench::allocationsSoFar() {
    return counted;
}

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
// The nothrow forms turn the bad_alloc thrown by allocate into a null return.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocateAligned(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return allocateAligned(size, alignment);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return allocateAligned(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

// Every delete form frees with free, matching the malloc and aligned_alloc used above; size and
// alignment arguments are ignored.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
