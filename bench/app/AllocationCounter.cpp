// Kept in a file of its own so that no caller sees the replaced operators inline.
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};
}

long heapAllocationCount() {
    return allocations.load();
}
void countHeapAllocation() {
    ++allocations;
}

void* operator new(std::size_t size) {
    countHeapAllocation();
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
