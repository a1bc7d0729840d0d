// Large buffers. The tool's big buffers are written once from start to end;
// on huge pages that costs a few hundred page faults instead of tens of
// thousands.
#pragma once

#include <cstddef>
#include <vector>

namespace mosaicshrink {

// Asks for huge pages for the whole pages within [start, start + length).
void adviseHugePages(void* start, std::size_t length);

// Room for `capacity` elements, none of them touched yet.
template <class T>
std::vector<T> reservedBuffer(std::size_t capacity) {
    std::vector<T> buffer;
    buffer.reserve(capacity);
    adviseHugePages(buffer.data(), capacity * sizeof(T));
    return buffer;
}

// `size` value-initialised elements.
template <class T>
std::vector<T> largeBuffer(std::size_t size) {
    std::vector<T> buffer = reservedBuffer<T>(size);
    buffer.resize(size);
    return buffer;
}

}  // namespace mosaicshrink
