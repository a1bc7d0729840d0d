#include "memory.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace mosaicshrink {

void adviseHugePages(void* start, std::size_t length) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto first = (reinterpret_cast<std::uintptr_t>(start) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(start) + length) / page * page;
    // Only a hint: without huge pages the buffer works the same, just slower to fill.
    if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

}  // namespace mosaicshrink
