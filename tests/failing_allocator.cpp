#include "failing_allocator.hpp"

#include <cstdlib>
#include <new>

namespace mosaicshrink {
namespace {

bool allocationsFail = false;

}  // namespace

void failEveryAllocation(bool fail) { allocationsFail = fail; }

}  // namespace mosaicshrink

// Kept in a file of their own, so that the compiler does not inline them into
// callers and take their malloc and free for a mismatch with new and delete.
void* operator new(std::size_t size) {
    if (mosaicshrink::allocationsFail) throw std::bad_alloc();
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
